#pragma once

#include <QLabel>

namespace korvan {

// The application's version in the menu's footer; the compact form fits the collapsed rail. It shows
// nothing while the running program reports no version.
class AppVersionLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit AppVersionLabel(bool compact, QWidget *parent = nullptr);

    // "v" and the running program's version name (its build number left out), or empty when it has none.
    [[nodiscard]] static QString shortVersion();
};

} // namespace korvan
