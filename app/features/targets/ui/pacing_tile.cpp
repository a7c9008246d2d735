/*
 * Builds the clickable tile of one category: what is still needed per day, the count so far, its
 * rate and a thin progress bar. The constructor creates the labels and fixes most of their texts,
 * while arrange() places the chip and writes the texts that depend on the width. Each resize calls
 * arrange() again, so the tile adapts without being rebuilt. The figures are copied in, and new
 * ones need a new tile.
 */
#include "features/targets/ui/pacing_tile.h"

#include "core/widgets/beside_or_under.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_label.h"

#include "features/targets/ui/pacing_theme.h"
#include "features/targets/ui/target_detail_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kNarrowBelow = 185;

// An achieved category reads "Preso!" whatever its status, so that test comes first. The default
// takes critical and notSet alike.
QString chipText(const CategoryProgress &category)
{
    if (category.isAchieved())
        return u"Preso! 🎉"_s;
    switch (category.status) {
    case TargetPacingStatus::inLineS1:
    case TargetPacingStatus::inLineS2:
        return u"In linea ✅"_s;
    case TargetPacingStatus::recoverable:
        return u"Da spingere ⚡"_s;
    default:
        return u"In ritardo 🔴"_s;
    }
}

// Lays its labels out anew when it crosses the narrow width: the chip goes under the label.
class Tile final : public ClickableFrame
{
public:
    Tile(CategoryProgress shown, std::optional<CategoryProgress> store, bool storeView, std::function<void()> onTap,
         QWidget *parent)
        : ClickableFrame(std::move(onTap), parent),
          m_shown(std::move(shown)),
          m_store(std::move(store)),
          m_storeView(storeView)
    {
        setObjectName(u"pacingTile_"_s + m_shown.key);
        const PacingTheme &theme = PacingTheme::of(m_shown.status);
        // The id keeps the border to the tile itself. Labels are frames as well, so the second
        // rule clears theirs; the chip keeps its look because a widget's own style sheet outranks
        // its parent's.
        setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                      " QFrame#%1 QLabel { background: transparent; border: none; color: %4; }"_s.arg(
                          objectName(), theme.background.name(), theme.border.name(), theme.text.name()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(2);
        m_top = new QHBoxLayout;
        // A long category ends in "…" rather than pushing the chip past the tile, whole in its tooltip.
        m_label = new ElidedLabel(m_shown.label.toUpper(), this);
        QFont bold = m_label->font();
        bold.setBold(true);
        m_label->setFont(bold);
        m_chip = new PlainLabel(chipText(m_shown), this);
        m_chip->setObjectName(u"tileChip"_s);
        m_chip->setStyleSheet(theme.chipStyle() + u" font-size: 10px;"_s);
        m_top->addWidget(m_label, 1);
        m_top->addWidget(m_chip);
        column->addLayout(m_top);
        // Stays empty, and so without height of its own, until arrange() moves the chip into it.
        m_chipRow = new QHBoxLayout;
        column->addLayout(m_chipRow);

        auto *main = new MarkupLabel(this);
        main->setObjectName(u"tileMain"_s);
        auto *under = new MarkupLabel(this);
        under->setObjectName(u"tileUnder"_s);
        if (m_shown.isAchieved()) {
            main->setText(
                u"<b style='font-size:20px; color:%1'>RAGGIUNTO</b> 🏆"_s.arg(theme.accent.name().toHtmlEscaped()));
            // Once achieved, the second line turns to S2 while that is still open: with S2 at 15
            // and 12 sold it shows the daily rate for S2, with 15 sold or no S2 it says the goal
            // is met.
            if (m_shown.targetS2 <= 0 || m_shown.actual >= m_shown.targetS2)
                under->setText(m_storeView ? u"Obiettivo negozio centrato!"_s : u"Obiettivo personale centrato!"_s);
            else
                under->setText(u"<span style='color:#7B1FA2'>Sfida (S2): %1 / gg</span>"_s.arg(
                    oneDecimal(m_shown.requiredDailyRateS2).toHtmlEscaped()));
        } else {
            main->setText(u"<b style='font-size:24px'>%1</b> / giorno"_s.arg(
                oneDecimal(m_shown.requiredDailyRateS1).toHtmlEscaped()));
            under->setText(m_shown.targetS2 > 0
                               ? u"Sfida S2: %1 / gg"_s.arg(oneDecimal(m_shown.requiredDailyRateS2).toHtmlEscaped())
                               : u"Target: %1 pz"_s.arg(QString::number(m_shown.targetS1)));
        }
        for (QLabel *figure : {main, under}) {
            figure->setWordWrap(true);
            column->addWidget(figure);
        }
        column->addStretch(1);
        m_count = new PlainLabel(
            u"%1%2/%3"_s.arg(m_storeView ? u"Negozio: "_s : u"I tuoi: "_s).arg(m_shown.actual).arg(m_shown.targetS1),
            this);
        m_count->setObjectName(u"tileCount"_s);
        m_rate = new PlainLabel(this);
        m_rate->setObjectName(u"tileRate"_s);
        // The count and its rate share the line while both fit; the rate goes under the count otherwise.
        column->addWidget(new BesideOrUnder(m_count, m_rate));
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 1000);
        // Filled in thousandths of S1: 5 of 20 gives 250, and 25 of 20 is held at 1000. Without an
        // S1 target the bar stays empty, which also avoids dividing by zero.
        bar->setValue(m_shown.targetS1 >= 1
                          ? int(std::clamp(double(m_shown.actual) / double(m_shown.targetS1), 0.0, 1.0) * 1000)
                          : 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        bar->setStyleSheet(
            u"QProgressBar { border: none; background: %1; } QProgressBar::chunk { background: %2; }"_s.arg(
                theme.background.darker(110).name(), theme.accent.name()));
        column->addWidget(bar);
        // A member's tile adds the store's count when the store has an S1 target for the category.
        // Otherwise m_storeRate stays null, which arrange() checks.
        if (!m_storeView && m_store && m_store->targetS1 > 0) {
            QLabel *storeCount = new PlainLabel(u"Negozio: %1/%2"_s.arg(m_store->actual).arg(m_store->targetS1), this);
            storeCount->setObjectName(u"tileStoreCount"_s);
            m_storeRate = new PlainLabel(this);
            m_storeRate->setObjectName(u"tileStoreRate"_s);
            for (QLabel *dim : {storeCount, m_storeRate})
                dim->setStyleSheet(u"font-size: 10px;"_s);
            column->addWidget(new BesideOrUnder(storeCount, m_storeRate));
        }
        // Comes last because arrange() writes to the chip and the rate labels, which must exist by
        // then. The wide form is a first guess that resizeEvent corrects.
        arrange(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ClickableFrame::resizeEvent(event);
        arrange(event->size().width() < kNarrowBelow);
    }

private:
    // Adding the chip to one row takes it out of the other, since Qt keeps a widget in a single
    // layout. Narrow tiles also drop the chip's arrow and the word "ritmo: ", so a rate of 2.5
    // reads "2.5/gg".
    void arrange(bool narrow)
    {
        if (narrow) {
            m_chipRow->addWidget(m_chip);
            m_chipRow->addStretch(1);
        } else {
            m_top->addWidget(m_chip);
        }
        m_chip->setText(chipText(m_shown) + (narrow ? QString() : u" ›"_s));
        m_rate->setText((narrow ? QString() : u"ritmo: "_s) + oneDecimal(m_shown.actualDailyRate) + u"/gg"_s);
        if (m_storeRate && m_store)
            m_storeRate->setText((narrow ? QString() : u"ritmo: "_s) + oneDecimal(m_store->actualDailyRate) + u"/gg"_s);
    }

    CategoryProgress m_shown;
    std::optional<CategoryProgress> m_store;
    bool m_storeView;
    QHBoxLayout *m_top = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_chip = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_rate = nullptr;
    QLabel *m_storeRate = nullptr;
};

} // namespace

QWidget *pacingTile(const CategoryProgress &shown, const CategoryProgress *store, bool storeView,
                    std::function<void()> onTap, QWidget *parent)
{
    // Copies the store's figures, so the pointer need only be valid during this call; null means
    // there are none to show.
    return new Tile(shown, store ? std::optional(*store) : std::nullopt, storeView, std::move(onTap), parent);
}

} // namespace korvan
