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

// The colour made lighter on a dark background, darker on a light one, until it stands out from the
// background at least 3 : 1, so that a role's outline and text read in both themes.
[[nodiscard]] QColor readableOn(QColor colour, const QColor &background);

} // namespace korvan
