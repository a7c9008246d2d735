#pragma once

#include <QLineEdit>

namespace korvan {

// A one-line editor that, while it has no focus and its text is wider than it, shows the text cut short with
// "…" and holds the whole text in its tooltip (unless it is a secret); once focused it edits the whole text as any
// line does. For the fields of a form that narrows with the window, where a value must stay readable instead of cut
// mid-word.
class ElidingLineEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit ElidingLineEdit(QWidget *parent = nullptr);

    [[nodiscard]] bool isElided() const;
    // A password's text never goes into the tooltip, shown or hidden: a tooltip outlives the echo mode.
    void setSecret(bool secret);
    // Grey text after the value, naming its unit ("Kg"); the value never runs under it.
    void setSuffix(const QString &suffix);
    [[nodiscard]] QString suffix() const { return m_suffix; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    [[nodiscard]] QRect textArea() const;
    void followWidth();

    QString m_suffix;
    bool m_secret = false;
};

} // namespace korvan
