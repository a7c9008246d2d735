#pragma once

#include <QLabel>
#include <QString>

namespace korvan {

// The letter a member is shown by: the first character of the name in capitals, or a question mark
// for a member saved without a name.
[[nodiscard]] QString staffInitial(const QString &name);

// A round badge with a member's initial, in the theme's primary colour.
class StaffAvatar final : public QLabel
{
    Q_OBJECT
public:
    StaffAvatar(const QString &name, int size, QWidget *parent = nullptr);
};

} // namespace korvan
