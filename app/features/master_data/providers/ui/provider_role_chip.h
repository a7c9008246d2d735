#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

namespace korvan {

// A chip that can be switched on and off, tinted with a colour: the role filter's chips and the
// form's roles. On, it is filled with its colour and its text is bold.
class ProviderRoleChip final : public QPushButton
{
    Q_OBJECT
public:
    ProviderRoleChip(const QString &label, const QColor &colour, QWidget *parent = nullptr);

private:
    void restyle();

    QColor m_colour;
};

} // namespace korvan
