#include "core/widgets/forms/form_section_title.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"

#include <QLabel>

namespace korvan {

QLabel *createFormSectionTitle(const QString &text, QWidget *parent)
{
    auto *title = new PlainLabel(text, parent);
    title->setObjectName(QStringLiteral("formSectionTitle"));
    title->setWordWrap(true);
    // The follower lives as the label's child, so the label outlives every call of this.
    const auto restyle = [title] { applyTextStyle(*title, KorvanThemeContext::of(title).theme().text.titleMedium); };
    restyle();
    followKorvanTheme(*title, restyle);
    return title;
}

} // namespace korvan
