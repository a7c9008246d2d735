/*
 * Stacks a caption over a framed box that holds an icon and a combo box. The constructor builds
 * the widgets once, and restyle() colours them from the current theme, then and again whenever the
 * theme changes.
 */
#include "core/widgets/korvan_drop_down_field.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kIconSize = 20;

QString rgba(const QColor &colour)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

} // namespace

KorvanDropDownField::KorvanDropDownField(const QString &label, KorvanIcon icon, QWidget *parent)
    : QWidget(parent), m_icon(icon)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new PlainLabel(label, this);
    m_label->setWordWrap(true);
    column->addWidget(m_label);

    m_frame = new QFrame(this);
    // The style sheet in restyle() selects the frame by this name, so the two must change
    // together. The selector also keeps the border off the labels inside, which are frames too.
    m_frame->setObjectName(u"korvanDropDownBox"_s);
    auto *row = new QHBoxLayout(m_frame);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    m_iconLabel = new PlainLabel(m_frame);
    row->addWidget(m_iconLabel);
    m_box = new QComboBox(m_frame);
    // The caption is a separate widget, so the combo box needs the name itself for screen readers.
    m_box->setAccessibleName(label);
    // Keeps the width from following the longest entry.
    m_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row->addWidget(m_box, 1);
    column->addWidget(m_frame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followKorvanTheme(*this, [this] { restyle(); });
    // Runs last because it writes to the caption, the frame and the icon label, which must exist
    // by then.
    restyle();
}

QString KorvanDropDownField::label() const
{
    return m_label->text();
}

void KorvanDropDownField::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QColor outline = theme.secondaryText();
    outline.setAlphaF(0.1f);
    QColor fill = theme.surface();
    fill.setAlphaF(0.5f);
    QColor iconColour = theme.accent();
    iconColour.setAlphaF(0.6f);
    m_frame->setStyleSheet(
        u"QFrame#korvanDropDownBox { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            rgba(fill), rgba(outline)));
    m_label->setStyleSheet(u"color: %1; font-size: 14px;"_s.arg(rgba(theme.secondaryText())));
    // The colour is part of the pixmap, so the icon is made anew on each restyle.
    setIconPixmap(*m_iconLabel, m_icon, kIconSize, iconColour);
}

} // namespace korvan
