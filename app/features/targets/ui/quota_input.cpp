/*
 * Provides a captioned digit field that reports typing through a callback and takes its value from
 * its owner. Typing does not touch m_value: the parsed number goes to m_onChange, and the owner
 * hands the resulting value back through setValue(). That method rewrites the text only where it
 * differs, so the cursor is not disturbed while someone types.
 */
#include "features/targets/ui/quota_input.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Zero and negative values both show as an empty field.
QString shownText(qint64 value)
{
    return value > 0 ? QString::number(value) : QString();
}

} // namespace

QuotaInput::QuotaInput(const QString &label, bool compact, std::function<void(qint64)> onChange, QWidget *parent)
    : QWidget(parent), m_onChange(std::move(onChange))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact ? 0 : 2);
    auto *caption = new PlainLabel(label, this);
    caption->setAlignment(Qt::AlignCenter);
    m_captionSize = compact ? 10 : 11;
    m_edit = new QLineEdit(this);
    m_edit->setAccessibleName(label);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_edit));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont bold = m_edit->font();
    bold.setBold(true);
    m_edit->setFont(bold);
    column->addWidget(caption);
    column->addWidget(m_edit);
    setFixedWidth(compact ? 70 : 80);
    // restyle() uses m_edit and m_captionSize, so both are set before this point.
    followKorvanTheme(*this, [this, caption] { restyle(*caption); });
    restyle(*caption);
    // textEdited fires for the user's edits but not for setText(), so setValue() never echoes back
    // into the callback.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_onChange)
            m_onChange(readQuota(text));
    });
}

// The theme's field colours, the outline strong enough to find the box on a card of either theme.
void QuotaInput::restyle(QLabel &caption)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    m_edit->setStyleSheet(u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 3px 2px; }"
                          " QLineEdit:focus { border: 2px solid %4; }"_s.arg(
                              styleSheetColour(theme.surface()), styleSheetColour(theme.primaryText()),
                              styleSheetColour(theme.secondaryText()), styleSheetColour(theme.accent())));
    caption.setStyleSheet(
        u"color: %1; font-size: %2px;"_s.arg(styleSheetColour(theme.secondaryText())).arg(m_captionSize));
}

// From 0, typing "0" reports 0, which equals m_value, so the text stays. Typing on to "05" reports
// 5; when that comes back, the text is replaced by "5".
void QuotaInput::setValue(qint64 value)
{
    if (value == m_value)
        return;
    m_value = value;
    const QString wanted = shownText(value);
    if (m_edit->text() != wanted)
        m_edit->setText(wanted);
}

qint64 QuotaInput::readQuota(const QString &text)
{
    // The validator limits the characters but not the length, so a number too long for qint64 can
    // be typed; the conversion then fails.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace korvan
