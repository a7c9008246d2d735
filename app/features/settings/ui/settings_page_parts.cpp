#include "features/settings/ui/settings_page_parts.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QVBoxLayout *startSettingsPage(QWidget &page, const QString &objectName, const QString &title,
                               std::function<void()> goBack)
{
    page.setObjectName(objectName);
    page.setProperty(kKorvanRoleProperty, kRolePage);
    page.setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(&page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(&page);
    bar->setProperty(kKorvanRoleProperty, kRoleAppBar);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    if (goBack) {
        auto *back = new QToolButton(bar);
        back->setObjectName(u"backButton"_s);
        back->setAutoRaise(true);
        back->setToolTip(u"Indietro"_s);
        back->setIconSize(QSize(24, 24));
        const auto paint = [back] {
            back->setIcon(korvanIcon(KorvanIcon::arrowBack, KorvanThemeContext::of(back).primaryText()));
        };
        followKorvanTheme(*back, paint);
        paint();
        QObject::connect(back, &QToolButton::clicked, back, std::move(goBack));
        row->addWidget(back);
    }
    auto *label = new QLabel(title, bar);
    label->setObjectName(u"pageTitle"_s);
    label->setProperty(kKorvanRoleProperty, kRoleAppBarTitle);
    row->addWidget(label, 1);
    outer->addWidget(bar);
    return outer;
}

QVBoxLayout *addSettingsScrollingColumn(QWidget *page, QVBoxLayout *pageColumn)
{
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *area = new QWidget(scroll);
    area->setProperty(kKorvanRoleProperty, kRolePage);
    auto *centre = new QHBoxLayout(area);
    auto *column = new QWidget(area);
    column->setMaximumWidth(kSettingsColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(1);
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    scroll->setWidget(area);
    pageColumn->addWidget(scroll, 1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    return layout;
}

} // namespace korvan
