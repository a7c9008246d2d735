#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace korvan {

class KorvanTextField;

struct QuickRenameOptions
{
    QString initialName;
    QString title;
    // Shown after the typed text ("." and an extension); never part of the answer.
    QString suffix;
    QString confirmLabel;
    QString fieldLabel = QStringLiteral("Nome del file");
    QString skipLabel = QStringLiteral("Salta");
    // Escape answers nothing, as "Salta" does; the import turns this off so that each file gets an answer.
    bool dismissible = true;
};

// Asks for a file's name, under a preview of the file when given: "Salta" answers nothing, the confirm
// button and Enter answer the text as typed.
class QuickRenameDialog final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kPreviewHeight = 200;

    // The dialog takes the preview over; without one the dialog is the field alone.
    QuickRenameDialog(QuickRenameOptions options, QWidget *preview, QWidget *parent = nullptr);

    [[nodiscard]] static std::optional<QString> ask(QWidget *parent, QuickRenameOptions options, QWidget *preview);

    // The text given by the confirm button or Enter; none otherwise.
    [[nodiscard]] std::optional<QString> answer() const { return m_answer; }
    [[nodiscard]] QLineEdit *nameField() const;
    [[nodiscard]] QPushButton *skipButton() const { return m_skip; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();

    bool m_dismissible = true;
    std::optional<QString> m_answer;
    KorvanTextField *m_field = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace korvan
