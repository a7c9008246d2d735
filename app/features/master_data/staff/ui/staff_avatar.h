#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace korvan {

// The letter a member is shown by: the first character of the name in capitals, or a question mark
// for a member saved without a name.
[[nodiscard]] QString staffInitial(const QString &name);

// A disc of the fill colour with the member's initial in the text colour.
[[nodiscard]] QPixmap staffAvatarPixmap(const QString &name, int size, const QColor &fill, const QColor &text);

// A round badge with a member's initial in the theme's primary colour. Painted, not styled: a register
// of hundreds of cards builds without a style sheet per avatar.
class StaffAvatar final : public QWidget
{
    Q_OBJECT
public:
    StaffAvatar(const QString &name, int size, QWidget *parent = nullptr);

    [[nodiscard]] QString initial() const { return staffInitial(m_name); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
};

} // namespace korvan
