#pragma once

#include "core/widgets/plain_label.h"

namespace korvan {

// One line of plain text that fits any width: what does not fit ends in "…", and the tooltip always holds
// the whole text. For words that cannot wrap (an e-mail address, a long name) in a column that narrows.
class ElidedLabel final : public PlainLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    [[nodiscard]] QString fullText() const { return m_fullText; }
    // Wide enough for the whole text: what a layout that lets the label keep its own width gives it.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace korvan
