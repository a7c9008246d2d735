#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QIcon;
class QToolButton;

namespace korvan {

class ElidedLabel;

// The bar over a page: a back arrow when the page has somewhere to go back to, the page's title in
// the theme's title style (ending in "…" when the actions leave it too little room, whole in its tooltip), then the page's own actions on the right.
class PageAppBar final : public QWidget
{
    Q_OBJECT
public:
    // Without goBack the bar has no arrow (a page of the shell, whose menu is the way elsewhere).
    PageAppBar(const QString &title, std::function<void()> goBack, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    // Places the widget right after the title's words (a chip that qualifies it), the title giving way before
    // the actions as ever.
    void followTitleWith(QWidget *beside);
    // Places an action at the right end, after those added before.
    void addAction(QWidget *action);
    // Places a flat icon button at the right end, named for tests and with its tooltip; answers it for connecting.
    QToolButton *addIconAction(const QString &objectName, const QString &tip, const QIcon &icon);
    [[nodiscard]] QToolButton *backButton() const { return m_back; }

private:
    void restyle();

    QHBoxLayout *m_row = nullptr;
    QToolButton *m_back = nullptr;
    ElidedLabel *m_title = nullptr;
};

} // namespace korvan
