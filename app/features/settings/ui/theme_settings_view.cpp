/*
 * Shows one radio button with an icon for each theme mode and keeps the selection equal to the
 * mode held by the theme holder. A click first puts the held selection back and then sends the
 * holder an event; the new choice appears when its changed signal calls render. The button ids are
 * the modes' integer values, which link clicks, lookups and state.
 */
#include "features/settings/ui/theme_settings_view.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/theme/theme_bloc.h"
#include "core/widgets/plain_label.h"
#include "features/settings/ui/settings_page_parts.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The mode's icon in one colour, whatever colours its drawing has.
QPixmap tinted(const QString &path, const QColor &colour)
{
    QPixmap pixmap = QIcon(path).pixmap(24, 24);
    QPainter painter(&pixmap);
    // SourceIn keeps the drawing's opacity and replaces its colour: transparent pixels stay
    // transparent and half-opaque edges stay half opaque.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

} // namespace

ThemeSettingsView::ThemeSettingsView(std::shared_ptr<ThemeBloc> theme, std::function<void()> goBack, QWidget *parent)
    : QWidget(parent), m_theme(std::move(theme))
{
    QVBoxLayout *page = addSettingsScrollingColumn(
        this, startSettingsPage(*this, u"themeSettingsView"_s, u"Impostazioni Tema"_s, std::move(goBack)));
    auto *card = new QFrame(page->parentWidget());
    card->setProperty(kKorvanRoleProperty, kRoleCard);
    card->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 16, 8);
    page->addWidget(card);
    page->addStretch(1);

    m_choices = new QButtonGroup(this);
    for (const AppThemeMode mode : kAppThemeModes) {
        auto *line = new QHBoxLayout;
        auto *radio = new QRadioButton(appThemeModeLabel(mode), card);
        radio->setObjectName(appThemeModeValue(mode) + u"Choice"_s);
        // The id must be the mode's own number, as choice() looks the button up by it and the
        // click handler casts it back to a mode.
        m_choices->addButton(radio, int(mode));
        auto *icon = new PlainLabel(card);
        const auto paint = [icon, mode] {
            icon->setPixmap(tinted(appThemeModeIcon(mode), KorvanThemeContext::of(icon).accent()));
        };
        followKorvanTheme(*icon, paint);
        paint();
        line->addWidget(radio, 1);
        line->addWidget(icon);
        column->addLayout(line);
    }

    // idClicked comes from user clicks and not from setChecked, so the render calls here do not
    // send further events.
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int id) {
        // The selection follows the holder's state, not the click.
        render();
        m_theme->add(ChangeThemeEvent{.mode = AppThemeMode(id)});
    });
    connect(m_theme.get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

QRadioButton *ThemeSettingsView::choice(AppThemeMode mode) const
{
    return qobject_cast<QRadioButton *>(m_choices->button(int(mode)));
}

void ThemeSettingsView::render()
{
    // The button group is exclusive, so checking one button clears the others. The held mode must
    // be one of kAppThemeModes, or choice() returns null here.
    choice(m_theme->state().mode)->setChecked(true);
}

} // namespace korvan
