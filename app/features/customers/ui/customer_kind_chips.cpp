#include "features/customers/ui/customer_kind_chips.h"

#include "core/widgets/flow_layout.h"

#include <QPushButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

CustomerKindChips::CustomerKindChips(bool business, QWidget *parent) : QWidget(parent), m_business(business)
{
    // A phone-wide window puts the second chip under the first rather than the form past the window's edge.
    auto *row = new FlowLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const auto chip = [this, row](const QString &label, bool meansBusiness) {
        auto *button = new QPushButton(label, this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, meansBusiness] { setBusiness(meansBusiness); });
        row->addWidget(button);
        return button;
    };
    m_private = chip(u"Privato (Domestico)"_s, false);
    m_businessChip = chip(u"Business (P.IVA)"_s, true);
    // Chips, not buttons: only the chosen one is filled.
    setStyleSheet(u"QPushButton { background: transparent; color: palette(text); border: 1px solid palette(mid);"
                  u" border-radius: 14px; padding: 5px 14px; }"
                  u"QPushButton:checked { background: palette(highlight); color: palette(highlighted-text);"
                  u" border-color: palette(highlight); }"_s);
    m_private->setChecked(!m_business);
    m_businessChip->setChecked(m_business);
}

void CustomerKindChips::setBusiness(bool business)
{
    // A press on the chosen chip would uncheck it: keep both chips telling the choice.
    m_private->setChecked(!business);
    m_businessChip->setChecked(business);
    if (business == m_business)
        return;
    m_business = business;
    Q_EMIT businessChanged(business);
}

} // namespace korvan
