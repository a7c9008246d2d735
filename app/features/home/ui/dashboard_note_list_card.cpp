/*
 * Draws the member's notes as a strip of post-its that scrolls sideways, or a failure text, a busy
 * mark or an offer to create a note. Each change of the holder or the theme rebuilds the whole
 * body from the holder's state, so no widget in it outlasts a render as something to update. A
 * click on a post-it opens the editor with a copy of that note. The button of the empty box
 * launches createNoteAndOpen, which waits for the save and then opens the editor if the card can
 * still be seen.
 */
#include "features/home/ui/dashboard_note_list_card.h"

#include "core/blocs/cubit.h"
#include "core/blocs/launch.h"
#include "core/routes/app_router.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/home/blocs/dashboard_note_list_cubit.h"
#include "features/home/ui/home_colours.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The save is asynchronous, so the card may be gone before it ends. createNote is taken by value
// for that reason: the copy lives in the coroutine's own frame and does not depend on the card's
// member.
QCoro::Task<> createNoteAndOpen(AppRouter &router, QWidget *context, DashboardNoteListCard::CreateNote createNote)
{
    // Both guards are set before the first suspension. After co_await the plain reference and
    // pointer may dangle, while a QPointer turns null when its object is destroyed.
    const QPointer<QWidget> shown(context);
    QPointer<AppRouter> alive(&router);
    std::optional<NoteModel> note;
    try {
        note = co_await createNote();
    } catch (const std::exception &error) {
        // Nothing opens; the failure is the program's to log, never a reason to end it.
        logUncaught(error);
        co_return;
    } catch (...) {
        logUncaught(std::runtime_error("creating a note failed"));
        co_return;
    }
    // Nothing opens without a note and its id, nor when the card was destroyed or is hidden, for
    // instance because the member has moved to another page during the save. The note that was
    // saved stays saved.
    if (!note || !note->id || !shown || !shown->isVisible() || !alive)
        co_return;
    alive->pushNamed(u"note-form"_s, {{u"id"_s, *note->id}}, {}, RouteExtra(*note));
}

// The tap handler captures the router parameter and not m_router, because the base class is
// constructed before the members of this class.
DashboardNoteListCard::DashboardNoteListCard(AppRouter &router, std::shared_ptr<DashboardNoteListCubit> holder,
                                             CreateNote createNote, QWidget *parent)
    : DashboardCardFrame(
          u"dashboardNoteListCard"_s, u"Le mie Note"_s, KorvanIcon::stickyNote, QColor(0xFBC02D),
          [&router] { router.pushNamed(u"notes"_s); }, parent),
      m_router(router),
      m_holder(std::move(holder)),
      m_createNote(std::move(createNote))
{
    // Both subscriptions report later changes only, so the constructor ends with a render of its
    // own for the state the holder already has.
    connect(m_holder.get(), &StateHolder::changed, this, [this] { render(); });
    followKorvanTheme(*this, [this] { render(); });
    render();
}

void DashboardNoteListCard::render()
{
    emptyLayoutLater(*body());
    const DashboardNoteListState &state = m_holder->state();
    // A failure comes first and replaces rows that are still held. Loading is asked about only
    // when there are no rows, so a reload leaves the post-its on screen instead of flashing the
    // busy mark.
    if (state.status == ListStatus::error) {
        QLabel *message = cardMessage(u"noteCardError"_s, this);
        message->setText(u"Errore nel caricamento delle note."_s);
        message->setStyleSheet(u"color: %1;"_s.arg(errorColour(this).name()));
        body()->addWidget(message, 1, Qt::AlignCenter);
        return;
    }
    if (state.rows.empty()) {
        if (state.status == ListStatus::loading) {
            body()->addWidget(cardBusy(u"noteCardBusy"_s, this), 1, Qt::AlignCenter);
        } else {
            body()->addWidget(emptyBox(), 1);
        }
        return;
    }
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 4, 4, 8);
    // At most kShown notes are drawn; with fewer rows the size of the list is the bound, which
    // keeps the index below in range.
    const std::size_t shown = std::min<std::size_t>(state.rows.size(), DashboardNoteListCubit::kShown);
    for (std::size_t i = 0; i < shown; ++i)
        row->addWidget(postIt(state.rows[i], strip));
    // Takes up the spare width, so a few post-its stay together at the left.
    row->addStretch(1);
    QScrollArea *scroll = cardScroll(strip, this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body()->addWidget(scroll, 1);
}

// The whole post-it is one button with labels laid out inside it, so a click anywhere on it opens
// the note.
QWidget *DashboardNoteListCard::postIt(const NoteModel &note, QWidget *parent)
{
    auto *box = new QPushButton(parent);
    box->setObjectName(u"notePostIt"_s);
    box->setFixedWidth(kPostItWidth);
    box->setMinimumHeight(120);
    // The selector names the box, so the background and border do not spread to the labels inside
    // it.
    box->setStyleSheet(
        u"QPushButton#notePostIt { background: %1; border: none; border-radius: 8px; text-align: left; }"_s.arg(
            note.displayColor().name()));
    auto *shadow = new QGraphicsDropShadowEffect(box);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 50));
    box->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    // A missing title and one of blanks alone both end up empty here and are shown as "Senza
    // titolo".
    const QString titleText = note.title.value_or(QString()).trimmed();
    auto *title = new ElidedLabel(titleText.isEmpty() ? u"Senza titolo"_s : titleText, box);
    title->setObjectName(u"notePostItTitle"_s);
    // The text colours are fixed dark greys and not the theme's, since they stand on the note's
    // own colour in every theme.
    title->setStyleSheet(u"color: #212121; font-weight: bold;"_s);
    top->addWidget(title, 1);
    if (note.isPinned) {
        auto *pin = new PlainLabel(box);
        pin->setObjectName(u"notePostItPin"_s);
        setIconPixmap(*pin, KorvanIcon::pushPin, 14, QColor(0x424242));
        top->addWidget(pin);
    }
    column->addLayout(top);
    QLabel *content = new PlainLabel(note.content.value_or(QString()), box);
    content->setObjectName(u"notePostItContent"_s);
    content->setStyleSheet(u"color: #424242;"_s);
    content->setWordWrap(true);
    content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Leaves room for four lines: with a line spacing of 17 pixels the label is at most 68 high,
    // and longer text is cut off.
    content->setMaximumHeight(content->fontMetrics().lineSpacing() * 4);
    column->addWidget(content, 1);
    // Lets clicks on the labels through to the button beneath them. The cast gives both list
    // entries the one type that the braced list needs.
    for (QLabel *label : {static_cast<QLabel *>(title), content})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The note is captured by value: the holder may have replaced its rows by the time of the
    // click.
    connect(box, &QPushButton::clicked, this, [this, note] {
        m_router.pushNamed(u"note-form"_s, {{u"id"_s, note.id.value_or(QString())}}, {}, RouteExtra(note));
    });
    return box;
}

QWidget *DashboardNoteListCard::emptyBox()
{
    auto *box = new QFrame(this);
    box->setObjectName(u"noteCardEmpty"_s);
    box->setStyleSheet(u"QFrame#noteCardEmpty { border: 1px solid #BDBDBD; border-radius: 8px; }"_s);
    auto *column = new QVBoxLayout(box);
    auto *icon = new PlainLabel(box);
    icon->setObjectName(u"noteCardEmptyIcon"_s);
    setIconPixmap(*icon, KorvanIcon::stickyNote, 28, QColor(0x9E9E9E));
    column->addWidget(icon, 0, Qt::AlignCenter);
    auto *text = new PlainLabel(u"Nessuna nota presente."_s, box);
    column->addWidget(text, 0, Qt::AlignCenter);
    auto *create = new QPushButton(u"Creane una ora"_s, box);
    create->setObjectName(u"createNoteButton"_s);
    create->setFlat(true);
    // The card itself is the context, so leaving the page before the save ends keeps the editor
    // shut.
    connect(create, &QPushButton::clicked, this, [this] { launch(createNoteAndOpen(m_router, this, m_createNote)); });
    column->addWidget(create, 0, Qt::AlignCenter);
    return box;
}

} // namespace korvan
