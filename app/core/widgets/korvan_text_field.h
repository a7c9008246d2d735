#pragma once

#include "core/widgets/korvan_icons.h"
#include "core/widgets/validators.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QFrame;

namespace korvan {

enum class KeyboardType { text, emailAddress, visiblePassword, name, streetAddress, number, phone, multiline };
enum class TextCapitalization { none, words, sentences, characters };

struct KorvanTextFieldOptions
{
    QString label;
    std::optional<KorvanIcon> prefixIcon;
    bool password = false;
    bool autofocus = false;
    std::optional<KeyboardType> keyboardType;
    // Without a minimum the field holds one line. With one it starts that many lines tall and grows with its
    // text, up to the maximum when one is given (not below the minimum), else without limit.
    std::optional<int> minLines;
    std::optional<int> maxLines;
    std::function<void(const QString &)> onSubmitted;
    std::function<void(const QString &)> onChanged;
    std::optional<int> maxLength;
    FieldValidator validator;
    // Applied in order to the text after every edit (for example to keep it in capitals).
    std::vector<std::function<QString(const QString &)>> inputFormatters;
    std::optional<TextCapitalization> capitalization;
    std::optional<bool> autocorrect;
    std::optional<bool> enabled;
    QStringList autofillHints;
    // Grey text shown while the field is empty.
    QString hint;
};

// The text field of the sign-in, onboarding, store, staff and customer forms. The field holds its
// own text (the form that creates it reads and sets it); validate() shows the validator's error
// under the field.
class KorvanTextField final : public QWidget
{
    Q_OBJECT
public:
    explicit KorvanTextField(KorvanTextFieldOptions options, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    [[nodiscard]] bool isTextHidden() const { return m_hidden; }
    [[nodiscard]] std::optional<QString> errorText() const;
    [[nodiscard]] bool suggestionsEnabled() const;
    [[nodiscard]] bool autocorrectEnabled() const;
    [[nodiscard]] QToolButton *visibilityButton() const { return m_eye; }
    [[nodiscard]] QWidget *editor() const;

    // Runs the validator and shows or clears its message; true when the text is valid.
    bool validate();
    // Hidden-text state shared by fields that show and hide together.
    void setTextHidden(bool hidden);

Q_SIGNALS:
    void textHiddenChanged(bool hidden);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void applyFormatters();
    void restyle(bool focused);
    // Makes a many-line editor as tall as its text's lines, within the minimum and the maximum.
    void fitLines();

    KorvanTextFieldOptions m_options;
    bool m_hidden = false;
    bool m_focusTaken = false;
    QLabel *m_label = nullptr;
    QFrame *m_box = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QToolButton *m_eye = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_counter = nullptr;
};

// Validates every field (so that each shows its message) and tells whether all passed.
bool validateFields(std::initializer_list<KorvanTextField *> fields);

} // namespace korvan
