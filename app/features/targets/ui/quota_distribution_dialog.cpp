/*
 * Lets the user pick who shares the store's two quota sums and with what load, and previews the
 * result live. The constructor turns the form state's individual targets into rows, and from then
 * on m_rows holds the truth: the handlers of the checkboxes, preset chips, sliders and the two
 * bulk buttons write a row's selection or weight there, then call refresh(). That method redraws
 * all rows from m_rows, because one changed weight moves the total and so everyone's share.
 * Accepting merely closes the dialog; the caller then reads weights().
 */
#include "features/targets/ui/quota_distribution_dialog.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/chip_style.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/plain_label.h"
#include "features/targets/ui/quota_rows.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The lowest load is above zero: a member who carries nothing is deselected, not given a weight of
// 0.
constexpr double kLowestLoad = 0.1;
constexpr double kLoadStep = 0.05;
constexpr std::array<double, 4> kPresets{1.0, 0.75, 0.5, 0.25};

int sliderStop(double weight)
{
    return int(std::lround((weight - kLowestLoad) / kLoadStep));
}

} // namespace

// The store sums are taken once here and stay fixed while the dialog is open. Rows are built
// without being drawn, so the badge, the rows and the apply button must all exist before the
// closing refresh().
QuotaDistributionDialog::QuotaDistributionDialog(const TargetFormState &state, QWidget *parent)
    : QDialog(parent), m_storeS1(sumS1(state.target.metrics)), m_storeS2(sumS2(state.target.metrics))
{
    setObjectName(u"quotaDistributionDialog"_s);
    setMaximumSize(580, 750);
    resize(560, 640);
    QVBoxLayout *column =
        buildDialogFrame(*this, u"Ripartizione Quote Addetti"_s, DialogClose::button,
                         DialogTitleIcon{.icon = KorvanIcon::tune, .colour = palette().color(QPalette::Highlight)});
    closeOnClickOutside(*this);
    auto *intro = new PlainLabel(u"Seleziona chi partecipa e regola il carico (es. part-time o ferie)"_s, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *choices = new QHBoxLayout;
    auto *all = new QPushButton(u"Tutti"_s, this);
    all->setObjectName(u"selectAllMembers"_s);
    auto *none = new QPushButton(u"Nessuno"_s, this);
    none->setObjectName(u"selectNoMember"_s);
    setButtonTextIcon(*all, KorvanIcon::selectAll);
    setButtonTextIcon(*none, KorvanIcon::deselect);
    m_badge = new PlainLabel(this);
    m_badge->setObjectName(u"activeMembersBadge"_s);
    choices->addWidget(all);
    choices->addWidget(none);
    choices->addStretch(1);
    choices->addWidget(m_badge);
    column->addLayout(choices);
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setSpacing(10);
    // Those with quotas already take part; when nobody has any, everybody does.
    const bool someHaveQuotas =
        std::any_of(state.individualTargets.begin(), state.individualTargets.end(),
                    [](const IndividualTargetModel &share) { return hasQuotas(share.metrics); });
    for (const IndividualTargetModel &share : state.individualTargets) {
        addMember(share, list);
        // addMember() has just appended this row, so back() is the member at hand. If one of three
        // members has quotas, that one alone starts ticked; if none has, all three do. Existing
        // quotas decide the tick but not the load, which starts at 100 % for all.
        m_rows.back().selected = !someHaveQuotas || hasQuotas(share.metrics);
    }
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto *storeRow = new QHBoxLayout;
    auto *storeIcon = new PlainLabel(this);
    storeIcon->setObjectName(u"storeQuotaIcon"_s);
    setThemedIconPixmap(*storeIcon, KorvanIcon::storefront, 18,
                        [](const KorvanThemeContext &theme) { return theme.secondaryText(); });
    storeRow->addWidget(storeIcon);
    auto *store = new PlainLabel(u"Target Negozio: %1 (Min)  •  %2 (Sfidante)"_s.arg(m_storeS1).arg(m_storeS2), this);
    store->setObjectName(u"storeQuotaSums"_s);
    storeRow->addWidget(store, 1);
    column->addLayout(storeRow);

    const DialogButtons buttons = addDialogButtons(*this, *column, u"Applica Ripartizione"_s);
    m_apply = buttons.action;
    m_apply->setObjectName(u"applyDistribution"_s);
    setButtonTextIcon(*m_apply, KorvanIcon::check);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

// Builds one member's widgets and appends the row. The list must already have its layout, since
// the box is added through it. Texts that depend on selection or load stay empty until refresh().
void QuotaDistributionDialog::addMember(const IndividualTargetModel &share, QWidget *list)
{
    MemberRow row{.staffId = share.staffId};
    const QString name = staffDisplayName(share.staff ? std::optional(share.staff->name) : std::nullopt);
    row.box = new QFrame(list);
    row.box->setObjectName(u"member_"_s + share.staffId);
    auto *boxColumn = new QVBoxLayout(row.box);
    auto *head = new QHBoxLayout;
    row.check = new QCheckBox(row.box);
    row.check->setAccessibleName(name);
    auto *initial = new PlainLabel(shareInitial(name), row.box);
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(32, 32);
    initial->setStyleSheet(u"border-radius: 16px; background: #E0E0E0; color: #212121; font-weight: bold;"_s);
    auto *names = new QVBoxLayout;
    auto *nameLabel = new MarkupLabel(u"<b>%1</b>"_s.arg(name.toHtmlEscaped()), row.box);
    names->addWidget(nameLabel);
    if (share.staff && share.staff->jobTitle && !share.staff->jobTitle->isEmpty())
        names->addWidget(new PlainLabel(*share.staff->jobTitle, row.box));
    row.tag = new PlainLabel(row.box);
    row.tag->setObjectName(u"shareTag"_s);
    head->addWidget(row.check);
    head->addWidget(initial);
    head->addLayout(names, 1);
    head->addWidget(row.tag);
    boxColumn->addLayout(head);

    row.details = new QWidget(row.box);
    auto *details = new QVBoxLayout(row.details);
    details->setContentsMargins(40, 0, 0, 0);
    auto *loadRow = new QHBoxLayout;
    row.load = new PlainLabel(row.details);
    row.load->setObjectName(u"loadLabel"_s);
    loadRow->addWidget(row.load);
    loadRow->addStretch(1);
    // The position this row will take once pushed at the end. The handlers keep the index, not a
    // pointer to the row, because m_rows may move its elements as it grows; rows must therefore
    // not be removed or reordered afterwards.
    const size_t index = m_rows.size();
    for (const double preset : kPresets) {
        auto *chip = new QPushButton(u"%1%"_s.arg(std::lround(preset * 100)), row.details);
        chip->setCheckable(true);
        styleAsChip(*chip);
        chip->setObjectName(u"preset%1"_s.arg(std::lround(preset * 100)));
        connect(chip, &QPushButton::clicked, this, [this, index, preset] {
            m_rows[index].weight = preset;
            refresh();
        });
        loadRow->addWidget(chip);
        row.presets.push_back(chip);
    }
    details->addLayout(loadRow);
    row.slider = new QSlider(Qt::Horizontal, row.details);
    row.slider->setObjectName(u"loadSlider"_s);
    row.slider->setRange(0, sliderStop(1.0));
    connect(row.slider, &QSlider::valueChanged, this, [this, index](int stop) {
        // Stop 0 is 10 % and stop 8 is 0.1 + 8 * 0.05 = 50 %, so dragging there also lights the
        // matching preset chip in refresh().
        m_rows[index].weight = kLowestLoad + stop * kLoadStep;
        refresh();
    });
    details->addWidget(row.slider);
    row.preview = new PlainLabel(row.details);
    row.preview->setObjectName(u"sharePreview"_s);
    details->addWidget(row.preview);
    boxColumn->addWidget(row.details);
    connect(row.check, &QCheckBox::toggled, this, [this, index](bool checked) {
        m_rows[index].selected = checked;
        refresh();
    });
    list->layout()->addWidget(row.box);
    m_rows.push_back(row);
}

void QuotaDistributionDialog::selectAll(bool selected)
{
    for (MemberRow &row : m_rows)
        row.selected = selected;
    refresh();
}

double QuotaDistributionDialog::shareOf(const QString &staffId) const
{
    double total = 0;
    for (const MemberRow &row : m_rows) {
        if (row.selected)
            total += row.weight;
    }
    const auto row =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const MemberRow &r) { return r.staffId == staffId; });
    if (row == m_rows.end() || !row->selected || total <= 0)
        return 0;
    return row->weight / total;
}

// A deselected row keeps its weight in m_rows, so ticking it again restores the load; the 0 is put
// in for the result alone.
QHash<QString, double> QuotaDistributionDialog::weights() const
{
    QHash<QString, double> weights;
    for (const MemberRow &row : m_rows)
        weights.insert(row.staffId, row.selected ? row.weight : 0.0);
    return weights;
}

void QuotaDistributionDialog::refresh()
{
    int selected = 0;
    for (MemberRow &row : m_rows) {
        // Both blockers last for this pass of the loop. Without them, setChecked() and setValue()
        // would set off the handlers, which call refresh() again from inside itself.
        const QSignalBlocker quietCheck(row.check);
        const QSignalBlocker quietSlider(row.slider);
        row.check->setChecked(row.selected);
        row.details->setVisible(row.selected);
        // The selector names this box because QLabel is itself a QFrame: a bare QFrame rule would
        // draw the border around the labels inside as well.
        row.box->setStyleSheet(
            row.selected
                ? u"QFrame#%1 { border: 2px solid palette(highlight); border-radius: 10px; }"_s.arg(
                      row.box->objectName())
                : u"QFrame#%1 { border: 1px solid #BDBDBD; border-radius: 10px; }"_s.arg(row.box->objectName()));
        // The details of an excluded row are hidden, so their old texts can stay until the row is
        // selected again.
        if (!row.selected) {
            row.tag->setText(u"Escluso (0)"_s);
            continue;
        }
        ++selected;
        const double share = shareOf(row.staffId);
        row.tag->setText(u"Quota: %1%"_s.arg(qint64(std::floor(share * 100 + 0.5))));
        row.load->setText(u"Carico: %1%"_s.arg(std::lround(row.weight * 100)));
        for (size_t i = 0; i < row.presets.size(); ++i) {
            // The tolerance absorbs the rounding error of weights computed from slider stops, and
            // is well below the 0.05 step, so a neighbouring stop never matches. Setting the state
            // here also re-checks an active chip that a click has just toggled off.
            const bool on = std::abs(row.weight - kPresets[i]) < 0.01;
            row.presets[i]->setChecked(on);
            QFont font = row.presets[i]->font();
            font.setBold(on);
            row.presets[i]->setFont(font);
        }
        row.slider->setValue(sliderStop(row.weight));
        row.slider->setToolTip(plainToolTip(u"%1%"_s.arg(std::lround(row.weight * 100))));
        row.preview->setVisible(m_storeS1 > 0 || m_storeS2 > 0);
        // Rounded down, hence the "~": a store quota of 10 split among three equal loads shows 3
        // for each, which adds up to 9.
        row.preview->setText(
            u"Previsto: ~%1 (Soglia 1)  •  ~%2 (Soglia 2)"_s.arg(qint64(std::floor(double(m_storeS1) * share)))
                .arg(qint64(std::floor(double(m_storeS2) * share))));
    }
    m_badge->setText(u"%1 su %2 attivi"_s.arg(selected).arg(m_rows.size()));
    m_badge->setStyleSheet(selected == 0
                               ? u"color: #757575; background: #EEEEEE; border-radius: 8px; padding: 2px 8px;"_s
                               : u"color: palette(highlighted-text); background: palette(highlight);"
                                 u" border-radius: 8px; padding: 2px 8px;"_s);
    // With nobody selected there is no load to divide by, so the split cannot be applied.
    m_apply->setEnabled(selected > 0);
}

} // namespace korvan
