/*
 * Shows one member's quotas as a clickable summary that unfolds into editable inputs. display() is
 * the way in for data: it stores the metrics and redraws the header, and the inputs too if they
 * exist. An edit goes out as a full copy of the metrics through m_onChange, and the card's own
 * state changes when the owner calls display() again.
 */
#include "features/targets/ui/staff_quota_card.h"

#include "core/widgets/plain_label.h"
#include "features/targets/ui/quota_input.h"
#include "features/targets/ui/quota_rows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

StaffQuotaCard::StaffQuotaCard(std::function<void(const TargetMetrics &)> onChange, QWidget *parent)
    : QFrame(parent), m_onChange(std::move(onChange))
{
    setObjectName(u"staffQuotaCard"_s);
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    m_header = new QToolButton(this);
    m_header->setObjectName(u"staffQuotaHeader"_s);
    m_header->setAutoRaise(true);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *headRow = new QHBoxLayout(m_header);
    m_initial = new PlainLabel(m_header);
    m_initial->setAlignment(Qt::AlignCenter);
    m_initial->setFixedSize(36, 36);
    auto *names = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    m_name = new MarkupLabel(m_header);
    m_noQuota = new PlainLabel(u"Nessun obiettivo"_s, m_header);
    m_noQuota->setStyleSheet(u"background: #EEEEEE; color: #616161; border-radius: 6px; padding: 1px 6px;"
                             u" font-size: 11px;"_s);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_noQuota);
    nameRow->addStretch(1);
    m_summary = new PlainLabel(m_header);
    m_summary->setObjectName(u"staffQuotaSummary"_s);
    names->addLayout(nameRow);
    names->addWidget(m_summary);
    headRow->addWidget(m_initial);
    headRow->addLayout(names, 1);
    // A QToolButton's size hint counts its own text and icon, not a layout placed on it, so the
    // height is set by hand to hold the initial and the two lines of text.
    m_header->setMinimumHeight(56);
    // The labels lie on top of the button; letting mouse events through makes a click on the name
    // or the sums reach the header.
    for (QLabel *label : {m_initial, m_name, m_noQuota, m_summary})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_header);
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

void StaffQuotaCard::display(const IndividualTargetModel &share)
{
    // Stored before the early return below, so that a body built later starts from the latest
    // values.
    m_metrics = share.metrics;
    const QString name = staffDisplayName(share.staff ? std::optional(share.staff->name) : std::nullopt);
    const bool withQuotas = hasQuotas(share.metrics);
    m_initial->setText(shareInitial(name));
    m_initial->setStyleSheet(withQuotas ? u"border-radius: 18px; background: palette(highlight);"
                                          u" color: palette(highlighted-text); font-weight: bold;"_s
                                        : u"border-radius: 18px; background: #E0E0E0; color: #757575;"
                                          u" font-weight: bold;"_s);
    m_name->setText(u"<b>%1</b>"_s.arg(name.toHtmlEscaped()));
    m_noQuota->setVisible(!withQuotas);
    m_summary->setText(withQuotas
                           ? u"Soglia 1: %1  •  Soglia 2: %2"_s.arg(sumS1(share.metrics)).arg(sumS2(share.metrics))
                           : u"Tutte le quote a 0"_s);
    if (!m_body)
        return;
    for (size_t i = 0; i < kQuotaRows.size(); ++i) {
        m_inputs[i][0]->setValue(share.metrics.*kQuotaRows[i].s1);
        m_inputs[i][1]->setValue(share.metrics.*kQuotaRows[i].s2);
    }
}

// The inputs are built on the first unfolding and merely hidden afterwards, so display() keeps
// them current while the card is folded.
void StaffQuotaCard::setExpanded(bool expanded)
{
    if (expanded && !m_body)
        buildBody();
    if (m_body)
        m_body->setVisible(expanded);
}

// Level 0 is S1 and level 1 is S2. Gives null before the first unfolding; after that, at() throws
// for a row or level out of range.
QuotaInput *StaffQuotaCard::input(size_t row, int level) const
{
    return m_body ? m_inputs.at(row).at(size_t(level)) : nullptr;
}

void StaffQuotaCard::buildBody()
{
    m_body = new QWidget(this);
    auto *grid = new QGridLayout(m_body);
    grid->setColumnStretch(0, 1);
    for (size_t i = 0; i < kQuotaRows.size(); ++i) {
        const QuotaRow &row = kQuotaRows[i];
        grid->addWidget(new PlainLabel(QString::fromUtf8(row.staffLabel), m_body), int(i), 0);
        for (int level = 0; level < 2; ++level) {
            qint64 TargetMetrics::*field = level == 0 ? row.s1 : row.s2;
            auto *input = new QuotaInput(
                level == 0 ? u"S1"_s : u"S2"_s, true,
                [this, field](qint64 value) {
                    // Changes one field in a copy of the last displayed metrics: with mnp1 at 3
                    // and al1 at 2, typing 4 for al1 sends mnp1 3 and al1 4. m_onChange is called
                    // unchecked, so the card needs a callable one.
                    TargetMetrics edited = m_metrics;
                    edited.*field = value;
                    m_onChange(edited);
                },
                m_body);
            input->setObjectName(u"staffQuota_%1_%2"_s.arg(i).arg(level + 1));
            input->setValue(m_metrics.*field);
            grid->addWidget(input, int(i), 1 + level);
            // Stored under the row's index in kQuotaRows, which display() relies on; m_inputs must
            // have room for as many rows as that table.
            m_inputs[i][size_t(level)] = input;
        }
    }
    layout()->addWidget(m_body);
}

} // namespace korvan
