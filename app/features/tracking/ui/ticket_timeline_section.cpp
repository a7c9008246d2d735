/*
 * Draws a ticket's timeline and takes new notes for it. The section keeps no entries of its own:
 * it builds its widgets once, asks the shared holder to load the ticket's entries, and rebuilds
 * the list from the holder's state whenever a change is signalled. A note travels the other way,
 * from the text field through submit and writeNote to the holder, and nothing here adds it to the
 * list directly. Theme colours are applied by one restyle step, run at construction and handed on
 * for later theme changes.
 */
#include "features/tracking/ui/ticket_timeline_section.h"

#include "core/blocs/cubit.h"
#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/tracking/blocs/tracking_cubit.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kAmber600(0xFF, 0xB3, 0x00);
const QColor kAmber700(0xFF, 0xA0, 0x00);
const QColor kGreen(0x4C, 0xAF, 0x50);

// The outlines name no real colour of their own; the colour is given to outlinePixmap at each use,
// so one drawing serves any theme.
const QString kSendOutline = u"<path d='M3 20l18-8L3 4v6l12 2-12 2z' fill='C'/>"_s;
const QString kPublicOutline = u"<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
                               "<path d='M3 12h18M12 3c3 3 3 15 0 18M12 3c-3 3-3 15 0 18' fill='none' "
                               "stroke='C' stroke-width='1.5'/>"_s;

QColor typeColour(TrackingType type)
{
    // There is no default case, so a compiler with switch warnings on can point out a kind that
    // was added but not coloured. The return below covers a value outside the enumeration.
    switch (type) {
    case TrackingType::statusChange:
        return QColor(0x21, 0x96, 0xF3);
    case TrackingType::manualNote:
        return kAmber600;
    case TrackingType::systemAlert:
        return QColor(0xFF, 0x52, 0x52);
    case TrackingType::customerContact:
        return QColor(0x00, 0x96, 0x88);
    case TrackingType::assignment:
        return QColor(0x9C, 0x27, 0xB0);
    }
    return kAmber600;
}

// The dot is painted from x = 2 to 16 and the text starts at 28, which leaves 12 pixels between
// them.
constexpr int kDot = 14;
constexpr int kGutter = 28;

// One entry: the dot of its kind at the left, a line down to the next entry unless it is the last.
class TimelineEntry final : public QWidget
{
public:
    TimelineEntry(const TrackingModel &entry, bool last, QWidget *parent)
        : QWidget(parent), m_colour(typeColour(entry.eventType)), m_last(last)
    {
        setObjectName(u"timelineEntry"_s);
        // Painting reads m_last, not this property, so changing the property later does not add or
        // remove the line.
        setProperty("hasLine", !last);
        auto *column = new QVBoxLayout(this);
        // The left margin keeps the labels off the painted dot and line. The gap below lies inside
        // the widget, and the list has no spacing, so the line can cross it and reach the next
        // entry.
        column->setContentsMargins(kGutter, 0, 0, 12);
        column->setSpacing(2);
        auto *header = new QHBoxLayout();
        // Only the name decides: an entry with a staff id but no name is also shown as the
        // system's.
        auto *author = new PlainLabel(entry.staffName.value_or(u"Sistema"_s), this);
        author->setObjectName(u"timelineAuthor"_s);
        QFont bold = author->font();
        bold.setBold(true);
        author->setFont(bold);
        auto *time = new PlainLabel(timelineTimeText(entry.createdAt), this);
        time->setObjectName(u"timelineTime"_s);
        header->addWidget(author);
        header->addSpacing(8);
        header->addWidget(time);
        header->addStretch(1);
        if (!entry.isInternal) {
            auto *badge = new PlainLabel(u"PUBBLICO"_s, this);
            badge->setObjectName(u"timelinePublicBadge"_s);
            badge->setStyleSheet(u"color: white; background: %1; border-radius: 4px; padding: 1px 6px;"
                                 " font-size: 9px; font-weight: bold;"_s.arg(kGreen.name()));
            header->addWidget(badge);
        }
        column->addLayout(header);
        auto *message = new PlainLabel(entry.message, this);
        message->setObjectName(u"timelineMessage"_s);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // 14 / 2 + 2 = 9, the middle of a dot that starts at x = 2. The line is 2 pixels wide from
        // x = 8, so it is centred under the dot. It starts at y = 18, two pixels below the dot,
        // and runs to the bottom edge: in an entry 60 high it is 42 long.
        const int centre = kDot / 2 + 2;
        if (!m_last) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(KorvanThemeContext::of(this).theme().divider);
            painter.drawRect(QRect(centre - 1, kDot + 4, 2, height() - kDot - 4));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRect(2, 2, kDot, kDot));
    }

private:
    QColor m_colour;
    bool m_last;
};

// The composer does not wait for the write: a failure ends in the application's log of uncaught errors.
QCoro::Task<> writeNote(std::shared_ptr<TrackingCubit> timeline, bool isInternal, QString message, QString ticketId)
{
    // The coroutine has its own copies of the text and id and a share in the holder, so it can
    // finish after the section is gone. Taking these by reference would leave them dangling once
    // submit returns.
    try {
        co_await timeline->addTimelineEvent(isInternal, message, ticketId);
    } catch (const std::exception &error) {
        logUncaught(error);
    }
}

} // namespace

QString timelineTimeText(const QDateTime &createdAt)
{
    // A time in another zone is converted first: 08:07 UTC on 5 March reads "05/03 - 09:07" where
    // local time is one hour ahead. An invalid time gives an empty text.
    return createdAt.toLocalTime().toString(u"dd/MM - HH:mm"_s);
}

TicketTimelineSection::TicketTimelineSection(std::shared_ptr<TrackingCubit> timeline, QString ticketId, QWidget *parent)
    : QWidget(parent), m_timeline(std::move(timeline)), m_ticketId(std::move(ticketId))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *composer = new QFrame(this);
    composer->setObjectName(u"timelineComposer"_s);
    composer->setFrameShape(QFrame::StyledPanel);
    auto *box = new QVBoxLayout(composer);
    auto *inputRow = new QHBoxLayout();
    m_field = new QLineEdit(composer);
    m_field->setObjectName(u"timelineField"_s);
    m_field->setPlaceholderText(u"Scrivi un aggiornamento..."_s);
    m_send = new QToolButton(composer);
    m_send->setObjectName(u"timelineSend"_s);
    m_send->setToolTip(u"Invia"_s);
    m_send->setAutoRaise(false);
    m_send->setIconSize(QSize(20, 20));
    inputRow->addWidget(m_field, 1);
    inputRow->addWidget(m_send);
    box->addLayout(inputRow);
    auto *divider = new QFrame(composer);
    divider->setFrameShape(QFrame::HLine);
    box->addWidget(divider);
    auto *visibilityRow = new QHBoxLayout();
    m_visibilityIcon = new PlainLabel(composer);
    m_visibilityText = new PlainLabel(composer);
    m_visibilityText->setObjectName(u"timelineVisibility"_s);
    QFont bold = m_visibilityText->font();
    bold.setBold(true);
    m_visibilityText->setFont(bold);
    m_internal = new QCheckBox(composer);
    m_internal->setObjectName(u"timelineInternalSwitch"_s);
    // Notes start as internal, so showing one to the customer takes a deliberate change. The
    // switch is not connected yet; restyle sets the matching icon and text.
    m_internal->setChecked(true);
    visibilityRow->addWidget(m_visibilityIcon);
    visibilityRow->addWidget(m_visibilityText, 1);
    visibilityRow->addWidget(m_internal);
    box->addLayout(visibilityRow);
    column->addWidget(composer);

    m_loading = new ProgressSpinner(24, KorvanThemeContext::of(this).primary(), this);
    m_loading->setObjectName(u"timelineLoading"_s);
    column->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_empty = new PlainLabel(u"Nessun evento registrato."_s, this);
    m_empty->setObjectName(u"timelineEmpty"_s);
    column->addWidget(m_empty);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"timelineList"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMaximumHeight(kListMaxHeight);
    auto *list = new QWidget(m_scroll);
    m_entries = new QVBoxLayout(list);
    m_entries->setContentsMargins(0, 0, 0, 0);
    m_entries->setSpacing(0);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll);

    // The composer is a local pointer and is captured by value, because this lambda is also kept
    // for theme changes after the constructor has returned.
    const auto restyle = [this, composer] {
        const KorvanThemeContext theme = KorvanThemeContext::of(this);
        // The quiet texts take the theme's secondary colour: a fixed grey does not read on white.
        setStyleSheet(u"QLabel#timelineTime, QLabel#timelineEmpty { color: %1; }"_s.arg(theme.secondaryText().name()));
        // HexArgb keeps the divider's transparency, which the plain colour name would drop.
        composer->setStyleSheet(u"QFrame#timelineComposer { border: 1px solid %1; border-radius: 12px; }"_s.arg(
            theme.theme().divider.name(QColor::HexArgb)));
        // The colour is fixed in the pixmap when it is drawn, so a new theme needs a new icon.
        m_send->setIcon(QIcon(outlinePixmap(kSendOutline, 20, theme.primary())));
        showVisibility();
    };
    restyle();
    followKorvanTheme(*this, restyle);
    connect(m_send, &QToolButton::clicked, this, &TicketTimelineSection::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &TicketTimelineSection::submit);
    connect(m_internal, &QCheckBox::toggled, this, &TicketTimelineSection::showVisibility);
    // Connected before the load is launched, so that no change of state is missed; the direct call
    // below shows what the holder already has.
    connect(m_timeline.get(), &StateHolder::changed, this, &TicketTimelineSection::showEntries);
    showEntries();
    launch(m_timeline->loadTrackings(m_ticketId));
}

void TicketTimelineSection::submit()
{
    // A note of blanks alone is ignored and the field is left as it is.
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        return;
    // The visibility is read now, so moving the switch during the write does not affect this note.
    // The field is cleared without waiting for the result, and the switch keeps its position for
    // the next note.
    launch(writeNote(m_timeline, m_internal->isChecked(), text, m_ticketId));
    m_field->clear();
    m_field->clearFocus();
}

void TicketTimelineSection::showVisibility()
{
    const bool internal = m_internal->isChecked();
    m_visibilityIcon->setPixmap(internal ? korvanIconPixmap(KorvanIcon::lock, 18, kAmber700)
                                         : outlinePixmap(kPublicOutline, 18, kGreen));
    m_visibilityText->setText(internal ? u"Nota Interna (Privata)"_s : u"Visibile al Cliente"_s);
}

void TicketTimelineSection::showEntries()
{
    const TrackingState &state = m_timeline->state();
    // takeAt hands over the layout item but not its widget, so both are deleted. The stretch from
    // the last run has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Just one of the three is shown: the spinner while loading, otherwise the empty text or the
    // list.
    m_loading->setVisible(state.isLoading);
    m_empty->setVisible(!state.isLoading && state.trackings.isEmpty());
    m_scroll->setVisible(!state.isLoading && !state.trackings.isEmpty());
    for (qsizetype index = 0; index < state.trackings.size(); ++index)
        m_entries->addWidget(
            new TimelineEntry(state.trackings[index], index + 1 == state.trackings.size(), m_scroll->widget()));
    // The scroll area stretches its content to the full height; this takes up the spare room so
    // that a few entries stay at the top.
    m_entries->addStretch(1);
}

} // namespace korvan
