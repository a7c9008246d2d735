#pragma once

#include "core/blocs/form_cubit.h"
#include "core/widgets/forms/form_section_title.h"
#include "core/widgets/korvan_text_field.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

// How the text fields of a form and the record of its holder meet.
enum class FieldSync {
    // Both ways at once: what the holder holds is shown (on reset, on a read or the stored record coming
    // back from a save), what is typed goes into the holder at once.
    live,
    // A field receives the record's value only while it is empty: when it is built and each time the form
    // starts from a record (a reset, or a read once it has arrived), never from a save's answer. What is
    // typed stays in the fields until flush() hands it to the holder, so a record arriving late never
    // overwrites text already typed.
    onSave,
    // A field receives the record's value as with onSave, and what is typed goes into the holder at once;
    // the holder's value never comes back into the field, so a count or an amount being typed is not
    // rewritten under the cursor.
    onEdit,
};

// How a member that is no text (a count, an amount) is shown in a field and read back from it.
template<typename Field>
struct FieldText
{
    std::function<QString(const Field &)> show;
    // The value the text stands for, or none to leave the member as it is (an amount not yet readable).
    std::function<std::optional<Field>(const QString &)> read;
};

// What a field's text becomes in the record.
enum class TypedText {
    // Without blanks around it; an empty field is none for an optional member.
    trimmed,
    // Exactly as typed; an emptied field is the empty text, also for an optional member.
    asTyped,
};

// Builds a record form top to bottom in one column and binds each text field to a member of the record
// the form holder edits, the way the FieldSync says. The member is named by a pointer to member, the
// same the record's column list uses. For an optional member an empty field is none.
//
// Validation shows each field's message under it and never touches the text: bad input stays in the
// field and in the holder. Once a field has shown a message it checks again on every edit, so the
// message goes as soon as the text is right.
template<typename R>
class RecordFormBuilder final
{
public:
    // The fields go into the form's own column, made here when the form has no layout yet.
    RecordFormBuilder(FormCubit<R> &holder, QWidget &form, FieldSync sync = FieldSync::live,
                      TypedText typed = TypedText::trimmed)
        : m_holder(&holder), m_form(&form), m_sync(sync), m_typed(typed)
    {
        m_column = qobject_cast<QVBoxLayout *>(form.layout());
        if (!m_column)
            m_column = new QVBoxLayout(&form);
    }

    // The field goes into the given layout (a row of fields added to the column) or else the column.
    template<typename Field>
    KorvanTextField *text(Field R::*member, KorvanTextFieldOptions options, QBoxLayout *into = nullptr)
    {
        return bind(
            std::move(options), [member](const R &record) { return shownText(record.*member); },
            [member, typed = m_typed](R &record, const QString &text) { assignText(record.*member, text, typed); },
            into);
    }

    // A member shown and read through its FieldText.
    template<typename Field>
    KorvanTextField *textOf(Field R::*member, FieldText<Field> conversion, KorvanTextFieldOptions options,
                            QBoxLayout *into = nullptr)
    {
        return bind(
            std::move(options), [member, show = conversion.show](const R &record) { return show(record.*member); },
            [member, read = conversion.read](R &record, const QString &text) {
                if (std::optional<Field> value = read(text))
                    record.*member = std::move(*value);
            },
            into);
    }

    // A member of a part of the record (the provider of a draft that also holds its stores, say).
    template<typename Part, typename Field>
    KorvanTextField *text(Part R::*part, Field Part::*member, KorvanTextFieldOptions options,
                          QBoxLayout *into = nullptr)
    {
        return bind(
            std::move(options), [part, member](const R &record) { return shownText(record.*part.*member); },
            [part, member, typed = m_typed](R &record, const QString &text) {
                assignText(record.*part.*member, text, typed);
            },
            into);
    }

    QLabel *section(const QString &title)
    {
        QLabel *label = createFormSectionTitle(title, m_form);
        m_column->addWidget(label);
        return label;
    }

    // Any other control of the form, in the same column.
    void add(QWidget *widget) { m_column->addWidget(widget); }

    // A multi-line area the screen made and placed itself (a note in a card of its own), bound to the member
    // like a field.
    template<typename Field>
    void area(Field R::*member, QPlainTextEdit *area)
    {
        const QPointer<QPlainTextEdit> shown(area);
        const auto put = [member, typed = m_typed](R &record, const QString &text) {
            assignText(record.*member, text, typed);
        };
        if (m_sync != FieldSync::onSave) {
            const QPointer<FormCubit<R>> holder(m_holder);
            QObject::connect(area, &QPlainTextEdit::textChanged, area, [holder, shown, put] {
                if (holder)
                    holder->edit([&](R &record) { put(record, shown->toPlainText()); });
            });
        }
        attach(area, Binding{.text = [shown] { return shown ? std::optional(shown->toPlainText()) : std::nullopt; },
                             .show = [shown](const QString &text) { shown->setPlainText(text); },
                             .get = [member](const R &record) { return shownText(record.*member); },
                             .put = put});
    }

    // Puts the holder's record into every field over what it shows: a form that must show a stored record
    // exactly as read, whatever reached its fields before.
    void refill()
    {
        for (const Binding &binding : m_bindings) {
            const std::optional<QString> text = binding.text();
            const QString stored = binding.get(m_holder->state().value);
            if (text && *text != stored)
                binding.show(stored);
        }
    }

    // Checks every field so that each shows its message; the first field in error takes the focus.
    bool validate()
    {
        KorvanTextField *firstWrong = nullptr;
        for (const QPointer<KorvanTextField> &field : m_fields) {
            if (field && !field->validate() && !firstWrong)
                firstWrong = field;
        }
        if (firstWrong)
            firstWrong->setFocus(Qt::OtherFocusReason);
        return !firstWrong;
    }

    // Hands every field's text, as the TypedText says, to the holder in one edit: an onSave form calls it
    // just before it saves.
    void flush()
    {
        m_holder->edit([this](R &record) {
            for (const Binding &binding : m_bindings) {
                if (const std::optional<QString> text = binding.text())
                    binding.put(record, m_typed == TypedText::trimmed ? text->trimmed() : *text);
            }
        });
    }

    [[nodiscard]] QVBoxLayout *column() const { return m_column; }

private:
    static QString shownText(const QString &value) { return value; }
    static QString shownText(const std::optional<QString> &value) { return value.value_or(QString()); }
    static void assignText(QString &field, const QString &text, TypedText) { field = text; }
    static void assignText(std::optional<QString> &field, const QString &text, TypedText typed)
    {
        field = text.isEmpty() && typed == TypedText::trimmed ? std::nullopt : std::optional(text);
    }

    template<typename Get, typename Put>
    KorvanTextField *bind(KorvanTextFieldOptions options, Get get, Put put, QBoxLayout *into)
    {
        const QPointer<FormCubit<R>> holder(m_holder);
        const bool atOnce = m_sync != FieldSync::onSave;
        // The field's change callback is fixed when it is built; it reaches the field through this.
        const auto built = std::make_shared<QPointer<KorvanTextField>>();
        options.onChanged = [holder, built, put, atOnce, alsoTold = std::move(options.onChanged)](const QString &text) {
            if (holder && atOnce)
                holder->edit([&](R &record) { put(record, text); });
            if (*built && (*built)->errorText())
                (*built)->validate();
            if (alsoTold)
                alsoTold(text);
        };
        auto *field = new KorvanTextField(std::move(options), m_form);
        *built = field;
        const QPointer<KorvanTextField> shown(field);
        attach(field, Binding{.text = [shown] { return shown ? std::optional(shown->text()) : std::nullopt; },
                              .show = [shown](const QString &text) { shown->setText(text); },
                              .get = get,
                              .put = put});
        (into ? into : m_column)->addWidget(field);
        m_fields.push_back(field);
        return field;
    }

    // How a control's text and one member of the record meet. text() is none once the control is gone.
    struct Binding
    {
        std::function<std::optional<QString>()> text;
        std::function<void(const QString &)> show;
        std::function<QString(const R &)> get;
        std::function<void(R &, const QString &)> put;
    };

    // Shows the record in the control the way the FieldSync says; flush() and refill() reach it from then on.
    void attach(QWidget *control, Binding binding)
    {
        if (m_sync == FieldSync::live)
            followLive(control, binding);
        else
            fillWhileEmpty(control, binding);
        m_bindings.push_back(std::move(binding));
    }

    void followLive(QWidget *control, const Binding &binding)
    {
        const QPointer<FormCubit<R>> holder(m_holder);
        binding.show(binding.get(m_holder->state().value));
        QObject::connect(m_holder, &StateHolder::changed, control, [holder, binding] {
            if (!holder)
                return;
            // Only a different value is written back, so the cursor of the field being typed in stays put.
            const QString stored = binding.get(holder->state().value);
            if (binding.text() != stored)
                binding.show(stored);
        });
    }

    void fillWhileEmpty(QWidget *control, const Binding &binding)
    {
        const QPointer<FormCubit<R>> holder(m_holder);
        const auto filledFrom = std::make_shared<std::optional<std::uint64_t>>();
        const auto fill = [holder, binding, filledFrom] {
            if (!holder)
                return;
            const FormState<R> &state = holder->state();
            if (state.status == FormStatus::loading || state.status == FormStatus::loadFailed ||
                *filledFrom == state.starts)
                return;
            *filledFrom = state.starts;
            if (binding.text().value_or(QString()).isEmpty())
                binding.show(binding.get(state.value));
        };
        fill();
        QObject::connect(m_holder, &StateHolder::changed, control, fill);
    }

    FormCubit<R> *m_holder;
    QWidget *m_form;
    FieldSync m_sync;
    TypedText m_typed;
    QVBoxLayout *m_column = nullptr;
    std::vector<QPointer<KorvanTextField>> m_fields;
    std::vector<Binding> m_bindings;
};

} // namespace korvan
