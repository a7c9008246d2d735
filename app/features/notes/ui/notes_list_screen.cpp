/*
 * Shows the notes held by a NotesCubit as a board of clickable tiles and creates new ones. Each
 * change of the cubit runs render, which picks one of four stacked pages from the status and the
 * rows; with rows to show, layTiles builds the whole board anew instead of updating tiles. A
 * resize repeats that only when the number of columns changes. Pausing the app stops the cubit's
 * feeds and resuming starts them again. A new note is saved first, because the editor's route
 * needs its id.
 */
#include "features/notes/ui/notes_list_screen.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/logging/log.h"
#include "core/routes/app_router.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/notes/blocs/notes_cubit.h"
#include "features/notes/data/notes_repository.h"
#include "features/notes/ui/masonry_columns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSpacing = 12;
// Bottom margin of the board, so that the last tiles can be scrolled clear of the floating button.
constexpr int kRoomForButton = 96;
const QColor kBoardBackground(0xFF1E1E1E);

// A post-it of the board; a click opens it.
class NoteTile final : public QFrame
{
public:
    // Builds only the parts that have something to show: an empty or absent title or content gets
    // no label, and the footer needs a pin, a collaborator or sharing with everyone.
    NoteTile(const NoteModel &note, std::function<void()> open, QWidget *parent)
        : QFrame(parent), m_open(std::move(open))
    {
        setObjectName(u"noteTile"_s);
        setCursor(Qt::PointingHandCursor);
        // The #noteTile selector keeps background and border on the frame; the labels inside get
        // the second rule.
        setStyleSheet(u"#noteTile { background: %1; border: 1px solid rgba(0,0,0,40); border-radius: 12px; }"
                      "QLabel { color: #212121; background: transparent; }"_s.arg(note.displayColor().name()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 10);
        column->setSpacing(6);
        if (const QString title = note.title.value_or(QString()); !title.isEmpty())
            column->addWidget(linesOf(title, 2, true));
        if (const QString content = note.content.value_or(QString()); !content.isEmpty())
            column->addWidget(linesOf(content, 8, false));
        if (note.isPinned || note.isSharedAll || !note.collaboratorIds.isEmpty())
            column->addLayout(footerOf(note));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and checks the position, so a press dragged off the tile and let go
        // outside opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }

private:
    QLabel *linesOf(const QString &text, int lines, bool bold)
    {
        auto *label = new PlainLabel(text, this);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setBold(bold);
        label->setFont(font);
        // The cap is a whole number of lines, measured with the same font the label uses: at a
        // line spacing of 17, eight lines give 136 pixels. Longer text is cut off there.
        label->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }

    QHBoxLayout *footerOf(const NoteModel &note)
    {
        // Has no parent until the constructor passes it to addLayout, so the marks are given the
        // tile as their parent explicitly.
        auto *row = new QHBoxLayout;
        row->addStretch();
        const auto mark = [this, row](const QString &name, QWidget *widget) {
            widget->setObjectName(name);
            row->addWidget(widget);
        };
        const QColor grey(0xFF616161);
        // One mark stands for both kinds of sharing: with everyone, or with at least one
        // collaborator.
        if (note.isSharedAll || !note.collaboratorIds.isEmpty()) {
            auto *people = new PlainLabel(this);
            people->setPixmap(korvanIconPixmap(KorvanIcon::people, 16, grey));
            mark(u"sharedMark"_s, people);
        }
        const auto glyph = [this, grey](KorvanIcon icon) {
            auto *label = new PlainLabel(this);
            setIconPixmap(*label, icon, 16, grey);
            return label;
        };
        mark(u"attachmentMark"_s, glyph(KorvanIcon::attachFile));
        if (note.isPinned)
            mark(u"pinnedMark"_s, glyph(KorvanIcon::pushPin));
        return row;
    }

    std::function<void()> m_open;
};

} // namespace

NotesListScreen::NotesListScreen(AppRouter &router, std::shared_ptr<NotesCubit> notes,
                                 std::shared_ptr<NotesRepository> repository, Session session, AppLifecycle *lifecycle,
                                 QWidget *parent)
    : QWidget(parent),
      m_router(router),
      m_notes(std::move(notes)),
      m_repository(std::move(repository)),
      m_session(std::move(session))
{
    setObjectName(u"notesBoard"_s);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, kBoardBackground);
    setPalette(dark);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 0);
    auto *title = new PlainLabel(u"Bacheca Note"_s, this);
    title->setStyleSheet(u"color: white; font-size: 22px; font-weight: bold;"_s);
    column->addWidget(title);

    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);
    m_busy = centredProgressSpinner(48, this);
    m_error = new PlainLabel(this);
    m_error->setObjectName(u"notesError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(u"color: #FF5252;"_s);
    m_empty = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    auto *emptyIcon = new PlainLabel(m_empty);
    emptyIcon->setObjectName(u"notesEmptyIcon"_s);
    emptyIcon->setAlignment(Qt::AlignCenter);
    setIconPixmap(*emptyIcon, KorvanIcon::stickyNote, 64, QColor(Qt::gray));
    emptyColumn->addWidget(emptyIcon);
    for (const QString &line : {u"Nessuna nota presente."_s, u"Clicca su \"Nuova Nota\" per iniziare."_s}) {
        auto *label = new PlainLabel(line, m_empty);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(u"color: grey;"_s);
        emptyColumn->addWidget(label);
    }
    emptyColumn->addStretch();
    m_board = new QScrollArea(this);
    m_board->setObjectName(u"notesGrid"_s);
    m_board->setWidgetResizable(true);
    m_board->setFrameShape(QFrame::NoFrame);
    // The bar takes its room whether or not the board overflows, so the viewport width that
    // layTiles divides does not change with the number of notes.
    m_board->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_board->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // The casts give the braced list one common element type, which it needs to be deduced.
    for (QWidget *page : {m_busy, static_cast<QWidget *>(m_error), m_empty, static_cast<QWidget *>(m_board)})
        m_pages->addWidget(page);

    m_newNote = new QPushButton(korvanIcon(KorvanIcon::add, Qt::white), u"Nuova Nota"_s, this);
    m_newNote->setObjectName(u"newNoteButton"_s);
    m_newNote->setCursor(Qt::PointingHandCursor);
    m_newNote->setStyleSheet(u"QPushButton { background: #007BFF; color: white; border-radius: 24px; "
                             "padding: 12px 22px; font-weight: bold; }"_s);
    connect(m_newNote, &QPushButton::clicked, this, &NotesListScreen::createNote);
    FloatingButtonPlacement::keepOnTop(m_newNote, this, FloatingButtonPlacement::kWideMargin);

    // Connected before startListening below, so a change emitted during the start is not missed.
    connect(m_notes.get(), &StateHolder::changed, this, &NotesListScreen::render);
    // The lifecycle may be null; the feeds then simply run without pausing.
    if (lifecycle) {
        // Only this connection goes with the page; the notes feeds live on until the next start or stop.
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            // Only these two states matter; the others leave the feeds as they are.
            if (state == AppLifecycleState::paused) {
                m_notes->stopListening();
                logLine(u"App in background: Stream sospesi."_s);
            } else if (state == AppLifecycleState::resumed) {
                m_notes->startListening();
                logLine(u"App in foreground: Stream riattivati."_s);
            }
        });
    }
    m_notes->startListening();
    // Shows the state the cubit already has, without waiting for a change.
    render();
}

// An error wins over rows, and rows win over loading: a reload with three notes already present
// keeps the board, and the spinner appears only while there is nothing to show.
void NotesListScreen::render()
{
    const auto &state = m_notes->state();
    if (state.status == ListStatus::error) {
        m_error->setText(u"Errore nel caricamento: "_s + state.error);
        m_pages->setCurrentWidget(m_error);
    } else if (state.rows.empty()) {
        m_pages->setCurrentWidget(state.status == ListStatus::loading ? m_busy : m_empty);
    } else {
        m_pages->setCurrentWidget(m_board);
        layTiles();
    }
}

// Measures each tile at the column width, lets masonryPlacement choose its column, and then fills
// one vertical layout per column. The measured heights decide only the placement; the final sizes
// come from the layouts.
void NotesListScreen::layTiles()
{
    const int columns = masonryColumnCount(window()->width());
    // Remembered for resizeEvent, which compares it with the count for the new width.
    m_laidColumns = columns;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 8, 0, kRoomForButton);
    row->setSpacing(kSpacing);
    std::vector<QVBoxLayout *> stacks;
    for (int i = 0; i < columns; ++i) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(kSpacing);
        // Equal stretch factors share the width evenly among the columns.
        row->addLayout(stack, 1);
        stacks.push_back(stack);
    }
    // The gaps lie between columns, one fewer than the columns: a viewport of 900 with 4 columns
    // gives (900 - 36) / 4 = 216. The count is at least 2, so the division is sound, and 120 is
    // the least width measured with.
    const int tileWidth = std::max(120, (m_board->viewport()->width() - kSpacing * (columns - 1)) / columns);
    std::vector<QWidget *> tiles;
    std::vector<int> heights;
    for (const NoteModel &note : m_notes->state().rows) {
        QWidget *tile = tileOf(note);
        // tileOf returns a tile without a parent; from here content owns it.
        tile->setParent(content);
        tiles.push_back(tile);
        // Wrapped text makes the height depend on the width, so the plain size hint serves only
        // tiles without such a dependence.
        heights.push_back(tile->hasHeightForWidth() ? tile->heightForWidth(tileWidth) : tile->sizeHint().height());
    }
    const std::vector<int> placement = masonryPlacement(heights, columns, kSpacing);
    // tiles and placement share the order of the cubit's rows, so the same index refers to the
    // same note.
    for (std::size_t i = 0; i < tiles.size(); ++i)
        stacks[std::size_t(placement[i])]->addWidget(tiles[i]);
    // Added after the tiles, it takes up the spare height and keeps shorter columns at the top.
    for (QVBoxLayout *stack : stacks)
        stack->addStretch();
    // Also deletes the previous content with its tiles, so no pointer to a tile may be kept across
    // a new layout.
    m_board->setWidget(content);
}

// The handler holds its own copy of the note, since the reference into the cubit's rows may not
// last until the click. The tile therefore opens the note as it was drawn.
QWidget *NotesListScreen::tileOf(const NoteModel &note)
{
    return new NoteTile(
        note,
        [this, note] {
            m_router.pushNamed(u"note-form"_s, {{u"id"_s, note.id.value_or(QString())}}, {}, note);
        },
        nullptr);
}

void NotesListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A board that is not on screen is skipped, since render lays it out when it is shown again.
    // Going from 1000 to 1100 keeps 4 columns and changes nothing; 1201 gives 5 and rebuilds.
    if (m_pages->currentWidget() == m_board && masonryColumnCount(window()->width()) != m_laidColumns)
        layTiles();
}

void NotesListScreen::createNote()
{
    launch(createAndOpen());
}

// Runs detached from the button: every failure ends here, and the page may be gone after each wait.
QCoro::Task<> NotesListScreen::createAndOpen()
{
    const QPointer<NotesListScreen> self(this);
    try {
        // The session functions are called at this moment, not when the page was built; an absent
        // id becomes an empty string.
        NoteModel note =
            NoteModel::empty(m_session.companyId().value_or(QString()), m_session.staffId().value_or(QString()));
        SnackBar::show(window(), u"Creazione nota in corso..."_s, kSnackGreen, std::chrono::milliseconds(500));
        // The local copy keeps the repository alive through the wait, even if the page and its own
        // reference are gone.
        const std::shared_ptr<NotesRepository> repository = m_repository;
        const QString id = co_await repository->saveNote(note);
        // If the page has gone in the meantime, the note stays saved but no editor is opened.
        if (!self)
            co_return;
        // The local note was built without the stored id, and the editor is handed this copy.
        note.id = id;
        m_router.pushNamed(u"note-form"_s, {{u"id"_s, id}}, {}, note);
    } catch (const std::exception &error) {
        // The log needs no page, so the failure is recorded even when nobody can be shown the
        // message.
        logLine(u"Creazione nota non riuscita: "_s + errorText(error));
        if (self)
            SnackBar::show(window(), u"Errore: Impossibile creare la nota. "_s + errorText(error), kSnackRed);
    }
}

} // namespace korvan
