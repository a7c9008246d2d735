/*
 * A click does not change the number by itself: it passes the value one step away to onChanged,
 * and the display moves only when the host calls setValue. Until then a further click reports the
 * same number again.
 */
#include "features/operations/ui/quantity_stepper.h"

#include "core/theme/colour_contrast.h"
#include "core/widgets/plain_label.h"

#include "features/operations/ui/operation_colours.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QuantityStepper::QuantityStepper(int value, const QColor &colour, std::function<void(int)> onChanged, bool compact,
                                 QWidget *parent)
    : QFrame(parent), m_value(value), m_onChanged(std::move(onChanged))
{
    setObjectName(u"quantityStepper"_s);
    setStyleSheet(u"#quantityStepper { border: 1px solid %1; border-radius: 8px; }"_s.arg(colour.name()));
    const int button = compact ? 28 : 34;
    const int text = compact ? 13 : 15;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    // Captures the colour by reference, which holds because the helper is used only inside this
    // constructor.
    const auto stepButton = [this, button, &colour](const QString &sign) {
        auto *step = new QToolButton(this);
        step->setText(sign);
        step->setFixedSize(button, button);
        step->setAutoRaise(true);
        step->setStyleSheet(
            u"QToolButton { color: %1; font-weight: bold; } QToolButton:disabled { color: palette(mid); }"_s.arg(
                readableHue(colour, this).name()));
        return step;
    };
    m_minus = stepButton(u"−"_s);
    m_minus->setObjectName(u"quantityMinus"_s);
    m_label = new PlainLabel(this);
    m_label->setObjectName(u"quantityValue"_s);
    m_label->setAlignment(Qt::AlignCenter);
    QFont bold = m_label->font();
    bold.setBold(true);
    bold.setPixelSize(text);
    m_label->setFont(bold);
    m_plus = stepButton(u"+"_s);
    m_plus->setObjectName(u"quantityPlus"_s);
    row->addWidget(m_minus);
    row->addWidget(m_label);
    row->addWidget(m_plus);
    connect(m_minus, &QToolButton::clicked, this, [this] {
        if (m_value > 1)
            m_onChanged(m_value - 1);
    });
    // onChanged is called without a check, so the host must supply a callable function. From 3,
    // plus reports 4 and minus 2.
    connect(m_plus, &QToolButton::clicked, this, [this] { m_onChanged(m_value + 1); });
    // Comes last because it writes to the label and the minus button, which must exist by now.
    setValue(value);
}

// Does not call onChanged, so a host may call it from that callback without a loop. The value is
// shown as given, with no clamping; at 1 or below, minus is disabled.
void QuantityStepper::setValue(int value)
{
    m_value = value;
    m_label->setText(QString::number(value));
    m_minus->setEnabled(value > 1);
}

} // namespace korvan
