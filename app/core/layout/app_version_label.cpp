/*
 * Sets up the whole button in its constructor, in one of two forms: a small icon with the version
 * in its tooltip, or an icon beside underlined text. The version and the colour are read once, so
 * a change to either shows only in a new label.
 */
#include "core/layout/app_version_label.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme_context.h"
#include "core/update/update_prompt_helper.h"
#include "core/update/version_text.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

AppVersionLabel::AppVersionLabel(bool compact, QWidget *parent) : QToolButton(parent)
{
    setObjectName(u"appVersionLabel"_s);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    const QString version = shortVersionString();
    // Made anew with the menu when the theme changes, so the colour can be set once.
    QColor colour = KorvanThemeContext::of(parent).theme().scheme.onSurface;
    colour.setAlphaF(0.5f);
    // Without a version it keeps its place in the footer and shows nothing.
    if (version.isEmpty())
        return;
    // The rail has no room for text, so here the version appears only in the tooltip.
    if (compact) {
        setIcon(korvanIcon(KorvanIcon::info, colour, 16));
        setIconSize(QSize(16, 16));
        setFixedSize(36, 36);
        setToolTip(plainToolTip(u"Korvan %1\nClicca per verificare aggiornamenti"_s.arg(version)));
    } else {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIcon(korvanIcon(KorvanIcon::info, colour, 13));
        setIconSize(QSize(13, 13));
        setText(u"Korvan %1"_s.arg(version));
        setToolTip(u"Clicca per verificare se ci sono aggiornamenti"_s);
        QColor underline = colour;
        // Takes the text's own transparency into account: 0.4 of 0.5 gives the dotted line an
        // alpha of 0.2. HexArgb below carries both alphas into the style sheet, which a plain
        // colour name would drop.
        underline.setAlphaF(0.4f * colour.alphaF());
        setStyleSheet(
            u"QToolButton { color: %1; font-size: 11px; font-weight: 500; border: none;"
            " border-bottom: 1px dotted %2; }"_s.arg(colour.name(QColor::HexArgb), underline.name(QColor::HexArgb)));
    }
    // Reached only with a version, so the empty label does not react to clicks.
    connect(this, &QToolButton::clicked, this, [this] { launch(UpdatePromptHelper::showManualUpdateCheck(this)); });
}

} // namespace korvan
