/*
 * Builds the page on which one note is edited and binds its widgets to a NoteEditor. Fields,
 * buttons and tick boxes push their values into the editor, and showColours and showSharing read
 * the editor back to repaint, so the state lives in the editor and the widgets mirror it. The
 * toolbar is created once and only rearranged when the width crosses a limit. Closing tells the
 * editor to leave before the route is popped, while deleting pops directly. The collaborator
 * picker is a dialog filled by a coroutine that checks page and list again after its wait.
 */
#include "features/notes/ui/note_form_screen.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "core/routes/app_router.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPostItWidth = 680;
// Compared with the post-it's inner width, after both paddings: a page 588 wide gives 588 - 48 -
// 40 = 500 and stays on one row, one of 587 gives 499 and is compact.
constexpr int kCompactBelow = 500;
// Page height from which the text area asks for 10 lines instead of 6.
constexpr int kTallWindow = 750;
constexpr int kBackdropMargin = 24;
constexpr int kPostItPadding = 20;

// The post-it's dark grey, which reads on every note colour.
const QColor kActionInk(0xFF424242);

// The tip doubles as the object name. The pin's tip changes with its state, so buildToolbar passes
// an empty one and names that button itself.
QToolButton *actionButton(const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(plainToolTip(tip));
    button->setObjectName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { font-size: 20px; color: #424242; }"_s);
    return button;
}

// The post-it swallows its clicks, so only a click on the backdrop closes the note.
class PostIt final : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // QWidget's own handler ignores a press, which would then travel up the parents to
    // NoteFormScreen::mousePressEvent and close the note.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

} // namespace

NoteFormScreen::NoteFormScreen(AppRouter &router, NoteModel note, QString sessionCompanyId, NoteEditor::Writes writes,
                               StaffSource storeStaff, const std::shared_ptr<Clock> &clock, QWidget *parent)
    : QWidget(parent),
      m_router(router),
      m_editor(std::move(note), std::move(sessionCompanyId), std::move(writes), clock),
      m_storeStaff(std::move(storeStaff))
{
    setObjectName(u"noteForm"_s);
    // A child widget paints no background by itself; with this it fills itself with the palette's
    // Window colour, which is the backdrop.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0xFF121212));
    setPalette(dark);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(12, 8, 12, 12);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton(this);
    back->setIcon(korvanIcon(KorvanIcon::arrowBack, Qt::white));
    back->setToolTip(u"Chiudi nota"_s);
    back->setObjectName(u"closeNote"_s);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &NoteFormScreen::closeNote);
    bar->addWidget(back);
    bar->addStretch();
    page->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without this the viewport and the widget inside it could paint their own background over the
    // dark backdrop.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *centre = new QWidget;
    auto *centring = new QHBoxLayout(centre);
    centring->setContentsMargins(0, 0, 0, 0);
    m_postIt = new PostIt(centre);
    m_postIt->setObjectName(u"postIt"_s);
    auto *shadow = new QGraphicsDropShadowEffect(m_postIt);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 12);
    m_postIt->setGraphicsEffect(shadow);
    centring->addWidget(m_postIt, 1, Qt::AlignTop | Qt::AlignHCenter);
    // centre was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(centre);
    page->addWidget(scroll, 1);

    auto *inside = new QVBoxLayout(m_postIt);
    inside->setContentsMargins(kPostItPadding, 12, kPostItPadding, 16);
    // This outer layout stays in place while placeToolbar replaces the rows inside it.
    m_toolbarRows = new QVBoxLayout;
    inside->addLayout(m_toolbarRows);
    // Needs m_postIt and m_toolbarRows. m_compact is still false, so the toolbar starts on one row
    // until the first resizeEvent measures the page.
    buildToolbar();

    // Title and content get their stored text before their signals are connected, so opening a
    // note reports no edit to the editor.
    m_title = new QLineEdit(m_editor.title(), m_postIt);
    m_title->setObjectName(u"noteTitle"_s);
    m_title->setPlaceholderText(u"Titolo..."_s);
    m_title->setFrame(false);
    m_title->setStyleSheet(
        u"QLineEdit { background: transparent; color: #212121; font-size: 22px; font-weight: bold; }"_s);
    inside->addWidget(m_title);
    m_content = new QPlainTextEdit(m_editor.content(), m_postIt);
    m_content->setObjectName(u"noteContent"_s);
    m_content->setPlaceholderText(u"Scrivi qui la tua nota..."_s);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setStyleSheet(u"QPlainTextEdit { background: transparent; color: #212121; font-size: 15px; }"_s);
    inside->addWidget(m_content, 1);
    // textChanged reports the text only, never a cursor move.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) { m_editor.setTitle(text); });
    // This signal carries no text, so the whole plain text is read back on each change.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] { m_editor.setContent(m_content->toPlainText()); });

    auto *divider = new QFrame(m_postIt);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: rgba(0,0,0,40);"_s);
    inside->addWidget(divider);
    m_sharedAll = new QCheckBox(u"Condividi con tutti"_s, m_postIt);
    m_sharedAll->setObjectName(u"sharedAll"_s);
    m_sharedAll->setStyleSheet(u"QCheckBox { color: #212121; }"_s);
    // Set before toggled is connected, so showing the stored value does not write it back.
    m_sharedAll->setChecked(m_editor.isSharedAll());
    connect(m_sharedAll, &QCheckBox::toggled, this, [this](bool on) {
        m_editor.setSharedAll(on);
        showSharing();
    });
    inside->addWidget(m_sharedAll);

    m_collaboratorRow = new QWidget(m_postIt);
    auto *chips = new QHBoxLayout(m_collaboratorRow);
    chips->setContentsMargins(0, 0, 0, 0);
    auto *add = new QPushButton(korvanIcon(KorvanIcon::add, Qt::white, 16), u"Aggiungi Colleghi"_s, m_collaboratorRow);
    add->setObjectName(u"addColleagues"_s);
    add->setStyleSheet(u"QPushButton { background: #007BFF; color: white; font-weight: bold; border-radius: 14px; "
                       "padding: 6px 14px; }"_s);
    connect(add, &QPushButton::clicked, this, &NoteFormScreen::openCollaboratorPicker);
    chips->addWidget(add);
    m_collaboratorsChip = new QPushButton(m_collaboratorRow);
    m_collaboratorsChip->setObjectName(u"collaboratorsChip"_s);
    m_collaboratorsChip->setToolTip(u"Rimuovi collaboratori"_s);
    m_collaboratorsChip->setStyleSheet(u"QPushButton { background: rgba(255,255,255,150); color: #212121; "
                                       "border-radius: 14px; padding: 6px 12px; }"_s);
    // One click drops all the collaborators at once; single ones are unticked in the picker.
    connect(m_collaboratorsChip, &QPushButton::clicked, this, [this] {
        m_editor.clearCollaborators();
        showSharing();
    });
    chips->addWidget(m_collaboratorsChip);
    chips->addStretch();
    inside->addWidget(m_collaboratorRow);

    // The first paint from the editor's state comes last, because both methods touch widgets
    // created above.
    showColours();
    showSharing();
}

NoteFormScreen::~NoteFormScreen()
{
    // The fields go with the page: their last signals must not reach the editor as it goes away.
    disconnect(m_title, nullptr, this, nullptr);
    disconnect(m_content, nullptr, this, nullptr);
    // The child widgets are destroyed by QWidget's destructor, after m_editor is already gone,
    // which is why the fields are disconnected first.
    m_editor.dispose();
}

// Creates the colour strip and the action row as two widgets that live as long as the post-it.
// placeToolbar only moves them, so their connections survive a change of width.
void NoteFormScreen::buildToolbar()
{
    m_colours = new QWidget(m_postIt);
    auto *strip = new QHBoxLayout(m_colours);
    strip->setContentsMargins(0, 0, 0, 0);
    for (const QString &colour : NoteEditor::kColors) {
        auto *circle = new QToolButton(m_colours);
        circle->setObjectName(u"colour"_s + colour);
        circle->setFixedSize(30, 30);
        circle->setCursor(Qt::PointingHandCursor);
        // colour is captured by value, since the click comes long after the loop has ended.
        connect(circle, &QToolButton::clicked, this, [this, colour] {
            m_editor.setColor(colour);
            showColours();
        });
        strip->addWidget(circle);
        // Kept in the order of kColors: showColours pairs button and colour by index.
        m_colourButtons.push_back(circle);
    }
    strip->addStretch();

    m_actions = new QWidget(m_postIt);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    QToolButton *bin = actionButton(u"Elimina"_s, m_actions);
    bin->setIcon(korvanIcon(KorvanIcon::trash, kActionInk));
    // Pops the route itself instead of going through closeNote, so leave() is not called here
    // after deleteNote().
    connect(bin, &QToolButton::clicked, this, [this] {
        m_editor.deleteNote();
        m_router.pop();
    });
    m_pin = actionButton(QString(), m_actions);
    m_pin->setObjectName(u"pin"_s);
    connect(m_pin, &QToolButton::clicked, this, [this] {
        m_editor.togglePinned();
        showColours();
    });
    QToolButton *share = actionButton(u"Esporta"_s, m_actions);
    share->setIcon(korvanIcon(KorvanIcon::share, kActionInk));
    connect(share, &QToolButton::clicked, this, [this] {
        SnackBar::show(window(), u"Funzione di esportazione/stampa in arrivo! 🚀"_s, kSnackGreen,
                       std::chrono::seconds(4));
    });
    for (QToolButton *button : {bin, m_pin, share})
        actions->addWidget(button);
    placeToolbar();
}

// Narrow post-its put the actions above the colours; wide ones keep both on one row.
void NoteFormScreen::placeToolbar()
{
    // takeAt hands over the items, so they are deleted here. A layout item does not own its
    // widget: m_colours and m_actions stay children of m_postIt and can be placed again.
    while (QLayoutItem *item = m_toolbarRows->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        // For a row, item is the layout itself, so this removes the emptied row as well.
        delete item;
    }
    if (m_compact) {
        auto *top = new QHBoxLayout;
        top->addStretch();
        top->addWidget(m_actions);
        m_toolbarRows->addLayout(top);
        m_toolbarRows->addWidget(m_colours);
    } else {
        auto *row = new QHBoxLayout;
        // The stretch gives the colours the spare width and pushes the actions to the right edge.
        row->addWidget(m_colours, 1);
        row->addWidget(m_actions);
        m_toolbarRows->addLayout(row);
    }
}

// Repaints whatever depends on the colour or the pin from the editor's state, so the handlers of
// both change the editor first and then call this.
void NoteFormScreen::showColours()
{
    // A model holding nothing but the colour is built just to use displayColor(). The #postIt
    // selector keeps the background and the round corners off the child widgets.
    m_postIt->setStyleSheet(u"#postIt { background: %1; border-radius: 18px; }"_s.arg(
        NoteModel{.color = m_editor.color()}.displayColor().name()));
    for (std::size_t i = 0; i < m_colourButtons.size(); ++i) {
        const QString colour = NoteEditor::kColors.at(qsizetype(i));
        // Exact comparison with the editor's value: a colour outside kColors leaves every circle
        // unmarked.
        const bool chosen = colour == m_editor.color();
        m_colourButtons[i]->setText(chosen ? u"✓"_s : QString());
        m_colourButtons[i]->setStyleSheet(u"QToolButton { background: %1; border-radius: 15px; border: %2; }"_s.arg(
            colour, chosen ? u"3px solid #212121"_s : u"1px solid #E0E0E0"_s));
    }
    m_pin->setToolTip(m_editor.isPinned() ? u"Rimuovi in alto"_s : u"Fissa in alto"_s);
    m_pin->setIcon(korvanIcon(m_editor.isPinned() ? KorvanIcon::pushPin : KorvanIcon::pushPinOutline, kActionInk));
}

void NoteFormScreen::showSharing()
{
    // The row is only hidden, not emptied: when sharing with everyone is switched off it comes
    // back with the count the editor holds at that moment.
    m_collaboratorRow->setVisible(!m_editor.isSharedAll());
    const qsizetype count = m_editor.collaboratorIds().size();
    m_collaboratorsChip->setVisible(count > 0);
    m_collaboratorsChip->setText(u"%1 collaboratori  ✕"_s.arg(count));
}

void NoteFormScreen::closeNote()
{
    // Focus is given up before leave(), so whatever a field does on losing it still reaches the
    // editor.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Before pop(), while the page and its editor are surely still there.
    m_editor.leave();
    m_router.pop();
}

// Receives the presses that no widget above the backdrop has accepted; buttons other than the left
// one do nothing.
void NoteFormScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        closeNote();
}

void NoteFormScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With a line spacing of 18, a page 750 high asks for 10 * 18 + 12 = 192 pixels of text, one
    // 749 high for 6 * 18 + 12 = 120.
    const int lines = height() >= kTallWindow ? 10 : 6;
    m_content->setMinimumHeight(m_content->fontMetrics().lineSpacing() * lines + 12);
    // Derived from the page and not from the post-it's present size, so the result does not depend
    // on the previous layout. A page 800 wide gives min(680, 752) = 680, one 600 wide gives 552.
    const int postItWidth = std::min(kPostItWidth, width() - 2 * kBackdropMargin);
    m_postIt->setFixedWidth(postItWidth);
    const bool compact = postItWidth - kPostItPadding * 2 < kCompactBelow;
    // The rows are rebuilt only when the limit is crossed, not at each step of a window drag.
    if (compact != m_compact) {
        m_compact = compact;
        placeToolbar();
    }
}

// Shows the dialog at once with an empty list and lets fillPicker add the rows when the staff
// arrive. Ticks act on the editor immediately, so the closing button has nothing to apply.
void NoteFormScreen::openCollaboratorPicker()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"collaboratorPicker"_s);
    deleteOnClose(dialog);
    QVBoxLayout *frame = buildDialogFrame(*dialog, u"Seleziona Collaboratori"_s);
    auto *list = new QWidget(dialog);
    list->setObjectName(u"collaboratorList"_s);
    // The layout attaches itself to list through its parent argument; fillPicker reaches it as
    // list->layout() and relies on its being a QVBoxLayout.
    new QVBoxLayout(list);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    frame->addWidget(scroll, 1);
    auto *done = new QPushButton(u"Fatto"_s, dialog);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    frame->addWidget(done);
    dialog->resize(420, 520);
    // open() returns without waiting for the dialog to close, so the loading below starts while it
    // is on screen.
    dialog->open();
    launch(fillPicker(list, m_editor.collaboratorIds()));
}

// Runs detached from the chip: the page or the dialog may be gone when the staff arrive.
QCoro::Task<> NoteFormScreen::fillPicker(QPointer<QWidget> list, QStringList selected)
{
    // Becomes null when the page is destroyed; this itself would give no sign of it.
    const QPointer<NoteFormScreen> self(this);
    try {
        // A copy in the coroutine's frame: the callable and what it captured outlast the wait even
        // if the page, and m_storeStaff with it, is gone.
        const StaffSource source = m_storeStaff;
        const std::vector<StaffMemberModel> staff = co_await source(selected);
        // Must come before the first use of a member after the wait.
        if (!self || !list)
            co_return;
        const QString creator = m_editor.original().createdBy;
        for (const StaffMemberModel &member : staff) {
            const QString id = member.id.value_or(QString());
            // The creator is shown ticked and disabled, with no toggle connected, so the picker
            // cannot add or remove them as a collaborator.
            const bool isCreator = id == creator;
            auto *tick =
                new QCheckBox(plainButtonText(isCreator ? member.name + u" (Proprietario)"_s : member.name), list);
            tick->setObjectName(u"staff:"_s + id);
            // Read from the editor as it is now, not from selected, which dates from the opening:
            // a change made during the wait is shown correctly.
            tick->setChecked(isCreator || m_editor.collaboratorIds().contains(id));
            tick->setEnabled(!isCreator);
            if (!isCreator) {
                // Connected after setChecked, or the initial tick would itself call
                // toggleCollaborator. With the page as context, the connection also ends with it.
                connect(tick, &QCheckBox::toggled, this, [this, id] {
                    m_editor.toggleCollaborator(id);
                    showSharing();
                });
            }
            list->layout()->addWidget(tick);
        }
        // addStretch belongs to the box layouts and not to QLayout, hence the cast.
        static_cast<QVBoxLayout *>(list->layout())->addStretch();
    } catch (const std::exception &error) {
        // Logged even when page and dialog are gone; the message in the list needs both.
        logLine(u"Lettura dei colleghi non riuscita: "_s + errorText(error));
        if (self && list)
            list->layout()->addWidget(
                new PlainLabel(u"Errore nel caricamento dei colleghi: "_s + errorText(error), list));
    }
}

} // namespace korvan
