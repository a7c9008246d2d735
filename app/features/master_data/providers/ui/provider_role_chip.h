#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

namespace korvan {

// A chip that can be switched on and off, tinted with a colour: the role filter's chips and the
// form's roles. On, it is tinted deeper with its colour and its text is bold; or, for a chip whose choice must
// stand out among many hues, filled with its colour under white text.
class ProviderRoleChip final : public QPushButton
{
    Q_OBJECT
public:
    enum class OnLook { tinted, filled };

    ProviderRoleChip(const QString &label, const QColor &colour, QWidget *parent = nullptr,
                     OnLook onLook = OnLook::tinted);

private:
    void restyle();

    QColor m_colour;
    OnLook m_onLook;
};

} // namespace korvan
