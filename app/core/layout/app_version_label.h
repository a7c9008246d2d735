#pragma once

#include <QLabel>

namespace korvan {

// The application's version in the menu's footer; the compact form fits the collapsed rail.
class AppVersionLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit AppVersionLabel(bool compact, QWidget *parent = nullptr);

    [[nodiscard]] static QString version();
};

} // namespace korvan
