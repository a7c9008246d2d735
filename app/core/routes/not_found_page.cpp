#include "core/routes/not_found_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvan {

NotFoundPage::NotFoundPage(const QString &location, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notFoundPage"));
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    auto *title = new QLabel(kTitle, this);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *address = new QLabel(location, this);
    address->setTextFormat(Qt::PlainText);
    address->setObjectName(QStringLiteral("notFoundLocation"));
    column->addWidget(address, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace korvan
