#pragma once

#include "core/blocs/form_cubit.h"
#include "core/widgets/forms/form_section_title.h"
#include "core/widgets/korvan_text_field.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

// Builds a record form top to bottom in one column and binds each text field to a member of the record
// the form holder edits, both ways: what the holder holds is shown (on reset, on the stored record
// coming back from a save), what is typed goes into the holder at once. The member is named by a
// pointer to member, the same the record's column list uses. For an optional member an empty field
// is none.
//
// Validation shows each field's message under it and never touches the text: bad input stays in the
// field and in the holder. Once a field has shown a message it checks again on every edit, so the
// message goes as soon as the text is right.
template<typename R>
class RecordFormBuilder final
{
public:
    // The fields go into the form's own column, made here when the form has no layout yet.
    RecordFormBuilder(FormCubit<R> &holder, QWidget &form) : m_holder(&holder), m_form(&form)
    {
        m_column = qobject_cast<QVBoxLayout *>(form.layout());
        if (!m_column)
            m_column = new QVBoxLayout(&form);
    }

    // The field goes into the given layout (a row of fields added to the column) or else the column.
    KorvanTextField *text(QString R::*member, KorvanTextFieldOptions options, QBoxLayout *into = nullptr)
    {
        return bind(
            std::move(options), [member](const R &record) { return record.*member; },
            [member](R &record, const QString &text) { record.*member = text; }, into);
    }

    KorvanTextField *text(std::optional<QString> R::*member, KorvanTextFieldOptions options, QBoxLayout *into = nullptr)
    {
        return bind(
            std::move(options), [member](const R &record) { return (record.*member).value_or(QString()); },
            [member](R &record, const QString &text) {
                record.*member = text.isEmpty() ? std::nullopt : std::optional(text);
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

    [[nodiscard]] QVBoxLayout *column() const { return m_column; }

private:
    template<typename Get, typename Put>
    KorvanTextField *bind(KorvanTextFieldOptions options, Get get, Put put, QBoxLayout *into)
    {
        const QPointer<FormCubit<R>> holder(m_holder);
        // The field's change callback is fixed when it is built; it reaches the field through this.
        const auto built = std::make_shared<QPointer<KorvanTextField>>();
        options.onChanged = [holder, built, put, alsoTold = std::move(options.onChanged)](const QString &text) {
            if (holder)
                holder->edit([&](R &record) { put(record, text); });
            if (*built && (*built)->errorText())
                (*built)->validate();
            if (alsoTold)
                alsoTold(text);
        };
        auto *field = new KorvanTextField(std::move(options), m_form);
        *built = field;
        field->setText(get(m_holder->state().value));
        QObject::connect(m_holder, &StateHolder::changed, field, [holder, field, get] {
            if (!holder)
                return;
            // Only a different value is written back, so the cursor of the field being typed in stays put.
            const QString shown = get(holder->state().value);
            if (field->text() != shown)
                field->setText(shown);
        });
        (into ? into : m_column)->addWidget(field);
        m_fields.push_back(field);
        return field;
    }

    FormCubit<R> *m_holder;
    QWidget *m_form;
    QVBoxLayout *m_column = nullptr;
    std::vector<QPointer<KorvanTextField>> m_fields;
};

} // namespace korvan
