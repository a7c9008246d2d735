#pragma once

#include "core/widgets/dialogs/dialog_frame.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvan {

struct ConfirmOptions
{
    QString title;
    QString text;
    QString confirmLabel = QStringLiteral("Conferma");
    QString cancelLabel = QStringLiteral("Annulla");
    // An action that destroys or cannot be undone: the confirm button takes the error colour and Enter
    // answers no.
    bool destructive = false;
    // A glyph before the title, for a question whose weight the title alone does not carry.
    std::optional<DialogTitleIcon> titleIcon;
    // The confirm button's glyph, in the colour of its words.
    std::optional<KorvanIcon> confirmIcon;
};

// A modal question with two answers; closing it any other way answers no.
class ConfirmDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ConfirmDialog(ConfirmOptions options, QWidget *parent = nullptr);

    // Asks and waits for the answer: true only when the confirm button was pressed.
    [[nodiscard]] static bool ask(QWidget *parent, ConfirmOptions options);

    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

private:
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace korvan
