/*
 * Shows and edits one task from the state of a TaskFormCubit. Input goes to the cubit, and each
 * change it signals runs render and then react: render sets the controls from the state every
 * time, while react acts once per change of status to fill the text fields, report a result or
 * close the page. Due date and reminders are chosen in dialogs that hand their result to the
 * cubit. Wide pages show the staff list beside the form; narrower ones have a button that opens
 * the same list in a dialog.
 */
#include "features/tasks/ui/task_form_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/settings/ui/new_reminder_dialog.h"
#include "features/tasks/blocs/task_form_cubit.h"
#include "features/tasks/ui/task_staff_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in m_pages: the constructor must insert the busy page before the form for these
// numbers to hold.
constexpr int kBusyPage = 0;
constexpr int kFormPage = 1;

// The scroll area takes ownership of content, whatever parent it was built with, and being
// resizable gives it the width of the view.
QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    return label;
}

} // namespace

TaskFormScreen::TaskFormScreen(std::shared_ptr<TaskFormCubit> cubit, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_close(std::move(close))
{
    setObjectName(u"taskFormScreen"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Passes the member, because the parameter close has already been moved from.
    m_bar = new PageAppBar(u"Nuovo Task"_s, m_close, this);
    m_complete = new QPushButton(u"Completa"_s, m_bar);
    m_complete->setObjectName(u"completeTaskButton"_s);
    m_complete->setIcon(korvanIcon(KorvanIcon::check, QColor(0xFF2E7D32)));
    m_complete->setStyleSheet(u"color: #2E7D32; font-weight: bold;"_s);
    m_complete->setFlat(true);
    // The handler does not look at the coroutine's outcome; it comes back as a state change that
    // render and react pick up.
    connect(m_complete, &QPushButton::clicked, this,
            [this] { launch(m_cubit->updateTaskStatus(TaskStatus::completed)); });
    m_save = new QPushButton(u"Salva"_s, m_bar);
    m_save->setObjectName(u"saveTaskButton"_s);
    m_save->setIcon(korvanIcon(KorvanIcon::save, KorvanThemeContext::of(this).theme().scheme.primary));
    m_save->setFlat(true);
    connect(m_save, &QPushButton::clicked, this, [this] { launch(m_cubit->saveTask()); });
    m_saving = centredProgressSpinner(20, m_bar);
    m_bar->addAction(m_complete);
    m_bar->addAction(m_save);
    m_bar->addAction(m_saving);
    outer->addWidget(m_bar);

    auto *body = new QWidget(this);
    outer->addWidget(body, 1);
    m_pages = new QStackedLayout(body);
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, body));

    auto *page = new QWidget(body);
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(0, 0, 0, 0);
    // Stretch 6 against 4 gives the form about 600 of 1000 pixels. While the panel is hidden the
    // form takes the whole width.
    columns->addWidget(scrolling(buildForm(page), page), 6);
    m_panel = new QWidget(page);
    m_panel->setObjectName(u"taskStaffPanel"_s);
    auto *panelColumn = new QVBoxLayout(m_panel);
    m_divider = new QFrame(page);
    m_divider->setFrameShape(QFrame::VLine);
    panelColumn->addWidget(heading(u"Assegnazione Staff"_s, m_panel));
    panelColumn->addWidget(scrolling(new TaskStaffList(m_cubit, m_panel), m_panel), 1);
    columns->addWidget(m_divider);
    columns->addWidget(m_panel, 4);
    m_pages->insertWidget(kFormPage, page);

    // render comes first, since react may end in closing the page. With this as the context, the
    // connection ends with the screen.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] {
        render();
        react();
    });
    render();
    // A state holder that finished preparing before the page was built fills the fields at once.
    react();
    // Sets the arrangement before the first resize event arrives.
    placeColumns();
}

QWidget *TaskFormScreen::buildForm(QWidget *parent)
{
    auto *form = new QWidget(parent);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // Kept so that placeColumns can change the side margins later.
    m_formColumn = column;

    m_global = new QCheckBox(u"Task Globale Aziendale"_s, form);
    m_global->setObjectName(u"globalTaskSwitch"_s);
    // clicked is sent only for the user's action; the setChecked in render does not send it, so
    // showing the state never calls the cubit back.
    connect(m_global, &QCheckBox::clicked, this, [this](bool on) { launch(m_cubit->toggleGlobalScope(on)); });
    column->addWidget(m_global);
    auto *hint = new PlainLabel(u"Visibile a tutta l'azienda, non legato a un negozio specifico."_s, form);
    hint->setWordWrap(true);
    column->addWidget(hint);

    m_title = new QLineEdit(form);
    m_title->setObjectName(u"taskTitleField"_s);
    m_title->setPlaceholderText(u"Titolo del Task*"_s);
    // Text changes reach the state, cursor moves do not; the state's own text is written back only when
    // it differs, so that write changes nothing.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) { m_cubit->updateTitle(text); });
    column->addWidget(m_title);

    m_description = new QPlainTextEdit(form);
    m_description->setObjectName(u"taskDescriptionField"_s);
    m_description->setPlaceholderText(u"Descrizione (opzionale)"_s);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 16);
    connect(m_description->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        // Replacing one letter reports 1 removed and 1 added and passes; a report of 0 and 0
        // brings no new text and is dropped.
        if (removed || added)
            m_cubit->updateDescription(m_description->toPlainText());
    });
    column->addWidget(m_description);

    m_statusRow = new QWidget(form);
    auto *statusColumn = new QVBoxLayout(m_statusRow);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->addWidget(new PlainLabel(u"Stato Attuale"_s, m_statusRow));
    m_status = new QComboBox(m_statusRow);
    m_status->setObjectName(u"taskStatusBox"_s);
    // Each item carries its enum value as data, so handlers and render go by the value and not by
    // the item's position.
    for (const TaskStatus status : {TaskStatus::open, TaskStatus::inProgress, TaskStatus::completed})
        m_status->addItem(taskStatusLabel(status), int(status));
    // activated reports the user's choice only, so the setCurrentIndex in render does not start an
    // update.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        const auto chosen = static_cast<TaskStatus>(m_status->itemData(index).toInt());
        // Picking the status already held would start an update that changes nothing.
        if (chosen != m_cubit->state().taskStatus)
            launch(m_cubit->updateTaskStatus(chosen));
    });
    statusColumn->addWidget(m_status);
    column->addWidget(m_statusRow);

    auto *dueRow = new QHBoxLayout;
    auto *pick = new QPushButton(form);
    pick->setObjectName(u"pickDueDateButton"_s);
    pick->setFlat(true);
    pick->setIcon(korvanIcon(KorvanIcon::calendar, KorvanThemeContext::of(this).theme().scheme.primary));
    connect(pick, &QPushButton::clicked, this, [this] { openDueDateDialog(); });
    m_due = new PlainLabel(form);
    m_due->setObjectName(u"taskDueText"_s);
    m_clearDue = new QToolButton(form);
    m_clearDue->setObjectName(u"clearDueDateButton"_s);
    m_clearDue->setAutoRaise(true);
    m_clearDue->setIcon(korvanIcon(KorvanIcon::close, KorvanThemeContext::of(this).secondaryText()));
    // Clearing the date also hides the reminder section at the next render.
    connect(m_clearDue, &QToolButton::clicked, this, [this] { m_cubit->updateDueDate(std::nullopt); });
    dueRow->addWidget(pick);
    dueRow->addWidget(m_due, 1);
    dueRow->addWidget(m_clearDue);
    column->addLayout(dueRow);

    m_reminderBox = new QWidget(form);
    auto *reminders = new QVBoxLayout(m_reminderBox);
    reminders->setContentsMargins(0, 0, 0, 0);
    reminders->addWidget(heading(u"Promemoria del Task"_s, m_reminderBox));
    // The rows have a layout of their own, so renderReminders can empty it without removing the
    // heading or the add button.
    m_reminderRows = new QVBoxLayout;
    reminders->addLayout(m_reminderRows);
    auto *add = new QPushButton(u"Aggiungi un promemoria a questo task"_s, m_reminderBox);
    add->setObjectName(u"addTaskReminderButton"_s);
    add->setIcon(korvanIcon(KorvanIcon::add, KorvanThemeContext::of(this).theme().scheme.primary));
    add->setFlat(true);
    // A link in the form's column: the flat buttons' side padding would push its long text past the
    // narrowest window's column.
    add->setStyleSheet(u"QPushButton { padding-left: 2px; padding-right: 2px; }"_s);
    connect(add, &QPushButton::clicked, this, [this] { openReminderDialog(); });
    reminders->addWidget(add);
    column->addWidget(m_reminderBox);

    m_assign = new QPushButton(form);
    m_assign->setObjectName(u"assignStaffButton"_s);
    setButtonTextIcon(*m_assign, KorvanIcon::groupAdd);
    connect(m_assign, &QPushButton::clicked, this, [this] { openStaffDialog(); });
    column->addWidget(m_assign);
    column->addStretch(1);
    return form;
}

void TaskFormScreen::render()
{
    const TaskFormState &state = m_cubit->state();
    // Only loading hides the form; while submitting it stays visible and the spinner takes the
    // place of the save button.
    m_pages->setCurrentIndex(state.status == TaskFormStatus::loading ? kBusyPage : kFormPage);
    m_bar->setTitle(state.id ? u"Modifica Task"_s : u"Nuovo Task"_s);
    // Offered only for a stored task, one with an id, that is not completed yet.
    m_complete->setVisible(state.id && state.taskStatus != TaskStatus::completed);
    const bool submitting = state.status == TaskFormStatus::submitting;
    m_save->setVisible(!submitting);
    m_save->setEnabled(state.isFormValid());
    m_saving->setVisible(submitting);
    m_global->setChecked(state.isGlobal);
    m_statusRow->setVisible(state.id.has_value());
    m_status->setCurrentIndex(m_status->findData(int(state.taskStatus)));
    m_due->setText(taskEditorDueText(state.dueDate));
    m_clearDue->setVisible(state.dueDate.has_value());
    // Reminders count back from the due date, so without one there is nothing to set. Hiding the
    // box does not itself remove rules from the state.
    m_reminderBox->setVisible(state.dueDate.has_value());
    m_assign->setText(state.selectedStaffIds.isEmpty()
                          ? u"Assegna Staff"_s
                          : u"Assegnato a %1 persone"_s.arg(state.selectedStaffIds.size()));
    renderReminders();
}

void TaskFormScreen::renderReminders()
{
    // This can run inside the clicked signal of a row's own remove button, so the old rows must
    // not be destroyed on the spot.
    emptyLayoutLater(*m_reminderRows);
    const QList<TaskReminderConfig> &rules = m_cubit->state().reminders;
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    for (int index = 0; index < rules.size(); ++index) {
        auto *row = new QWidget(m_reminderBox);
        row->setObjectName(u"taskReminderRow"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *icon = new PlainLabel(row);
        icon->setPixmap(korvanIconPixmap(rules[index].isPush() ? KorvanIcon::notifications : KorvanIcon::email, 18,
                                         theme.primary()));
        line->addWidget(icon);
        auto *when = new PlainLabel(rules[index].friendlyTime(), row);
        when->setObjectName(u"taskReminderWhen"_s);
        line->addWidget(when, 1);
        auto *remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(korvanIcon(KorvanIcon::close, theme.secondaryText()));
        // The index is fixed when the row is built and stays right because a state change rebuilds
        // all rows: after removing 1 of 0, 1, 2, the former row 2 is built again with index 1.
        connect(remove, &QToolButton::clicked, this, [this, index] { m_cubit->removeReminderRule(index); });
        line->addWidget(remove);
        m_reminderRows->addWidget(row);
    }
}

void TaskFormScreen::react()
{
    const TaskFormState &state = m_cubit->state();
    const int status = int(state.status);
    // Typing changes the state but not its status, so it stops here; otherwise a failure message
    // would appear again at each key press.
    if (status == m_lastStatus)
        return;
    // Stored before acting, because filling a field below calls the cubit, and a change signalled
    // from there would enter react again with the same status.
    m_lastStatus = status;
    // After loading, the state's texts go into the fields. Equal text is left alone, since setting
    // it again would move the cursor.
    if (state.status == TaskFormStatus::initial) {
        if (m_title->text() != state.title)
            m_title->setText(state.title);
        if (m_description->toPlainText() != state.description)
            m_description->setPlainText(state.description);
    } else if (state.status == TaskFormStatus::success) {
        // Shown on the window because this page is about to close; the failure message below
        // belongs to the page, which stays open.
        SnackBar::show(window(), u"Task salvato con successo! 🎉"_s, QColor(0xFF2E7D32));
        if (m_close)
            m_close();
    } else if (state.status == TaskFormStatus::failure) {
        SnackBar::show(this, state.errorMessage.value_or(u"Errore di salvataggio"_s),
                       KorvanThemeContext::of(this).theme().scheme.error);
    }
}

void TaskFormScreen::openStaffDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"taskStaffDialog"_s);
    deleteOnClose(dialog);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Assegna Staff"_s);
    column->addWidget(scrolling(new TaskStaffList(m_cubit, dialog), dialog), 1);
    QPushButton *done = addDialogButtons(*dialog, *column, u"Fatto"_s, u"Chiudi"_s).action;
    done->setObjectName(u"staffDoneButton"_s);
    // There is no result to collect: the list was given the cubit itself, so the button only
    // closes the dialog.
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    // As wide as the page and 70 percent of the window's height, so 560 pixels in a window of 800.
    dialog->resize(width(), int(window()->height() * 0.7));
    // open returns at once, before the user has chosen, which is why the dialog lives on the heap
    // and is deleted when it closes.
    dialog->open();
}

void TaskFormScreen::openReminderDialog()
{
    ReminderDialogLook look;
    look.title = u"Aggiungi Promemoria"_s;
    look.whenLabel = u"Preavviso"_s;
    look.channelLabel = u"Canale"_s;
    // Minutes before the due time: 60 is one hour and 1440 is one day.
    look.minuteChoices = {5, 15, 60, 1440};
    look.pushLabel = u"Notifica Push"_s;
    look.actionLabel = u"Inserisci"_s;
    auto *dialog = new NewReminderDialog(this, look);
    deleteOnClose(dialog);
    // The choice is read on acceptance only, so a cancelled dialog adds no rule.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const ReminderChoice choice = dialog->choice();
        m_cubit->addReminderRule(choice.minutesBefore, choice.channel);
    });
    dialog->open();
}

void TaskFormScreen::openDueDateDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"taskDueDateDialog"_s);
    deleteOnClose(dialog);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Scadenza"_s);
    const QDate today = QDate::currentDate();
    auto *edit = new QDateTimeEdit(dialog);
    edit->setObjectName(u"dueDateEdit"_s);
    setDayCalendarPopup(*edit);
    edit->setDisplayFormat(u"dd/MM/yyyy HH:mm"_s);
    // The range bounds the value set below as well: a task that was due last week opens at today,
    // not at its old day. Without a due date the editor starts at 09:00 today.
    edit->setMinimumDate(today);
    edit->setMaximumDate(QDate(2100, 1, 1));
    edit->setDateTime(m_cubit->state().dueDate.value_or(QDateTime(today, QTime(9, 0))));
    column->addWidget(edit);
    QPushButton *set = addDialogButtons(*dialog, *column, u"Imposta"_s).action;
    set->setObjectName(u"setDueDateButton"_s);
    connect(set, &QPushButton::clicked, dialog, [this, dialog, edit] {
        const QDateTime chosen = edit->dateTime();
        // Rebuilt from hour and minute because the editor hides seconds but keeps those of the
        // value it was given: 09:30:45 becomes 09:30:00.
        m_cubit->updateDueDate(QDateTime(chosen.date(), QTime(chosen.time().hour(), chosen.time().minute())));
        dialog->accept();
    });
    dialog->open();
}

void TaskFormScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the arrangement depends on the width, so a resize does not need render.
    placeColumns();
}

void TaskFormScreen::placeColumns()
{
    // A page exactly kTwoColumnsAbove wide still has one column. Panel and button exclude each
    // other, so the staff list is reachable one way at a time.
    const bool wide = width() > kTwoColumnsAbove;
    m_panel->setVisible(wide);
    m_divider->setVisible(wide);
    m_assign->setVisible(!wide);
    // Going from 16 to 8 on both sides gives a narrow form 16 more pixels; top and bottom stay at
    // 16.
    const int side = width() < kTightMarginsBelow ? 8 : 16;
    m_formColumn->setContentsMargins(side, 16, side, 16);
}

} // namespace korvan
