#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace korvan {

struct CentredNotice
{
    QWidget *page = nullptr;
    QLabel *text = nullptr;
    QPushButton *button = nullptr;
};

// A page that tells one thing in its middle: an optional icon, the (rich) text named objectName, and a
// button named objectName + "Button" when a label is given.
[[nodiscard]] CentredNotice centredNotice(QWidget *parent, const QPixmap &icon, const QString &text,
                                          const QString &objectName, const QString &buttonLabel = {},
                                          const std::function<void()> &onClick = {});

} // namespace korvan
