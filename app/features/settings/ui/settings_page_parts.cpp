/*
 * Builds the frame of a settings page in two steps: the first function puts the bar on top and
 * returns the outer column, and the second takes that column, adds a scroll area under the bar and
 * returns the layout for the page's content.
 */
#include "features/settings/ui/settings_page_parts.h"

#include "core/theme/korvan_theme.h"
#include "core/widgets/page_app_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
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
    outer->addWidget(new PageAppBar(title, std::move(goBack), &page));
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
    // The stretches of 1 against 1000 leave the column nearly all the width until its maximum of
    // 720 stops it. What is left is then split evenly, so an area 1000 wide has about 140 on
    // either side.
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
