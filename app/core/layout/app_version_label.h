#pragma once

#include <QToolButton>

namespace korvan {

// The application's version in the menu's footer; the compact form, an information icon, fits the
// collapsed rail. It shows nothing while the running program reports no version. A click asks the
// backend whether a newer version exists.
class AppVersionLabel final : public QToolButton
{
    Q_OBJECT
public:
    explicit AppVersionLabel(bool compact, QWidget *parent = nullptr);
};

} // namespace korvan
