/*
 * Runs a searchable chooser as a chain: a change of the search text goes through queryChanged,
 * perhaps after a pause, to startSearch, whose answer comes back through showAnswer to showItems,
 * which refills the rows and selects the first. Each search takes the next number of m_sequence,
 * so a late answer can be told from the current one. A list held by the host enters at showHeld
 * and skips the search. Clicks, Enter and the action button end in chooseRow or chooseAction,
 * which store the outcome before the dialog is accepted.
 */
#include "core/widgets/dialogs/picker_dialog.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/picker_item_delegate.h"
#include "core/widgets/dialogs/picker_item_model.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

bool matches(const PickerItem &item, const QString &query)
{
    return item.text.contains(query, Qt::CaseInsensitive) || item.subtitle.contains(query, Qt::CaseInsensitive);
}

} // namespace

// m_options is declared before m_debouncer, so it is already filled when the debouncer takes its
// pause and clock from it; the parameters themselves have been moved from by then.
PickerDialog::PickerDialog(PickerOptions options, PickerSearch search, QWidget *parent)
    : QDialog(parent),
      m_options(std::move(options)),
      m_searchFunction(std::move(search)),
      m_debouncer(m_options.debounce, m_options.clock)
{
    setObjectName(u"pickerDialog"_s);
    setMinimumSize(420, 480);
    QVBoxLayout *column =
        buildDialogFrame(*this, m_options.title, m_options.closeButton ? DialogClose::button : DialogClose::none);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"pickerSearch"_s);
    m_search->setPlaceholderText(m_options.searchPlaceholder);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(korvanIcon(KorvanIcon::search, KorvanThemeContext::of(this).secondaryText()),
                        QLineEdit::LeadingPosition);
    // The filter sees the field's keys first; without it the arrows and Enter would not reach the
    // list while the user types.
    m_search->installEventFilter(this);
    column->addWidget(m_search);

    if (!m_options.actionLabel.isEmpty()) {
        m_action = new QPushButton(m_options.actionLabel, this);
        m_action->setObjectName(u"pickerAction"_s);
        // A push button in a dialog is auto-default, so Enter could click it; here Enter has to
        // take an item.
        m_action->setAutoDefault(false);
        connect(m_action, &QPushButton::clicked, this, [this] { chooseAction(); });
    }
    if (m_action && m_options.actionAboveList) {
        column->addWidget(m_action);
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        column->addWidget(divider);
    }

    m_list = new QListView(this);
    m_list->setObjectName(u"pickerList"_s);
    // A view owns neither its delegate nor its model, so both are made children of the list and
    // are freed with it.
    m_list->setItemDelegate(new PickerItemDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows = new PickerItemModel(m_list);
    m_list->setModel(m_rows);
    m_list->setUniformItemSizes(false);
    m_list->setIconSize(QSize(24, 24));
    m_rows->setBoldText(m_options.boldRows);
    column->addWidget(m_list, 1);
    // List and spinner have the same stretch and take turns: a hidden widget gets no room in the
    // layout, so the one shown fills the space.
    m_spinner = centredProgressSpinner(32, this);
    m_spinner->setObjectName(u"pickerSpinner"_s);
    m_spinner->hide();
    column->addWidget(m_spinner, 1);

    m_status = new PlainLabel(this);
    m_status->setObjectName(u"pickerStatus"_s);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    applyTextStyle(*m_status, KorvanThemeContext::of(this).theme().text.bodyMedium);
    m_status->hide();
    column->addWidget(m_status);
    if (m_action && !m_options.actionAboveList)
        column->addWidget(m_action);

    connect(m_search, &QLineEdit::textChanged, this, [this] { queryChanged(); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { chooseRow(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { chooseRow(index.row()); });
    m_search->setFocus();
    // The first search starts last, because startSearch reads the rows and may hide the list and
    // the status, which must exist by then.
    if (m_searchFunction)
        startSearch();
}

PickerDialog::~PickerDialog() = default;

// The returned function owns the items, so the caller's vector need not stay alive. It trims the
// query itself, even with trimQuery false: " ol " finds "Olio". A blank query is contained in
// every text and so finds all items, in their given order.
PickerSearch PickerDialog::searchIn(std::vector<PickerItem> items)
{
    return [items = std::move(items)](const QString &query) {
        std::vector<PickerItem> found;
        const QString wanted = query.trimmed();
        std::copy_if(items.begin(), items.end(), std::back_inserter(found),
                     [&wanted](const PickerItem &item) { return matches(item, wanted); });
        return answered(std::move(found));
    };
}

const std::vector<PickerItem> &PickerDialog::shownItems() const
{
    return m_rows->items();
}

int PickerDialog::currentRow() const
{
    return m_list->currentIndex().row();
}

QString PickerDialog::query() const
{
    return m_options.trimQuery ? m_search->text().trimmed() : m_search->text();
}

void PickerDialog::refresh()
{
    if (m_searchFunction)
        startSearch();
}

// While loading, the items passed in are ignored and the earlier rows stay in the hidden list, so
// shownItems still returns them. m_searching follows the flag, which keeps Enter from taking one
// of those rows.
void PickerDialog::showHeld(std::vector<PickerItem> items, bool loading)
{
    m_searching = loading;
    m_spinner->setVisible(loading);
    m_list->setVisible(!loading);
    if (loading) {
        m_status->hide();
        return;
    }
    showItems(std::move(items), {});
}

void PickerDialog::queryChanged()
{
    if (!m_searchFunction)
        return;
    if (m_options.debounce.count() > 0)
        m_debouncer.run([this] { startSearch(); });
    else
        startSearch();
}

// Static and with both parameters by value: the coroutine keeps its own copies, so it needs
// nothing of a dialog destroyed during the wait. A std::exception becomes the error text beside an
// empty list, so success and failure reach showAnswer the same way.
QCoro::Task<PickerDialog::Answer> PickerDialog::answerOf(PickerSearch search, QString query)
{
    Answer answer;
    try {
        answer.items = co_await search(std::move(query));
    } catch (const std::exception &error) {
        answer.error = errorText(error);
    }
    co_return answer;
}

void PickerDialog::startSearch()
{
    // If "o" is search 1 and "ol" search 2, answer 1 finds m_sequence at 2 and is dropped, and
    // m_searching stays true until answer 2 arrives.
    const quint64 sequence = ++m_sequence;
    m_searching = true;
    // Rows already shown stay in view during a new search; only an empty list gives way to the
    // spinner.
    if (m_rows->items().empty() && m_options.searchingSpinner) {
        m_status->hide();
        m_list->hide();
        m_spinner->show();
    }
    // The dialog is the context of the connection, so the callback does not run once the dialog is
    // gone.
    QCoro::connect(answerOf(m_searchFunction, query()), this,
                   [this, sequence](Answer answer) { showAnswer(sequence, std::move(answer)); });
}

void PickerDialog::showAnswer(quint64 sequence, Answer answer)
{
    // Only the answer to the latest search is shown; one that took longer than a newer search is dropped.
    if (sequence != m_sequence)
        return;
    m_searching = false;
    showItems(std::move(answer.items), answer.error);
}

// Resetting the model clears the view's current index, so the first row is selected after
// setItems, ready for Enter. An error takes precedence over the empty text; with items and no
// error the status is hidden.
void PickerDialog::showItems(std::vector<PickerItem> items, const QString &error)
{
    m_spinner->hide();
    m_list->show();
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    m_rows->setItems(std::move(items), theme.primary(), theme.theme().scheme.onPrimary);
    // Rows of one shape let the view measure one row instead of every row: with thousands of customers
    // the list then lays out and paints only what is in view.
    m_list->setUniformItemSizes(m_rows->rowsOfOneShape());
    const bool empty = m_rows->items().empty();
    if (!empty)
        m_list->setCurrentIndex(m_rows->index(0));
    const QString status = !error.isEmpty() ? error : empty ? m_options.emptyText : QString();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

// The range check also refuses the -1 that currentRow gives for an empty list. The item is copied
// into m_chosen before the signal, so a slot that replaces the rows leaves its reference valid.
void PickerDialog::chooseRow(int row)
{
    if (row < 0 || row >= int(shownItems().size()))
        return;
    m_chosen = shownItems()[std::size_t(row)];
    Q_EMIT itemChosen(*m_chosen);
    accept();
}

void PickerDialog::chooseAction()
{
    // Stays false when the action leaves the picker open, since the dialog may still close with an
    // item.
    m_actionChosen = m_options.actionCloses;
    Q_EMIT actionRequested(query());
    if (m_options.actionCloses)
        accept();
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here: the field does not handle the key and Enter does not go
    // on to the dialog. Other keys, Escape among them, take their normal way.
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The list moves its current item while the focus stays in the search field.
        QCoreApplication::sendEvent(m_list, event);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The list still answers an older text while a search waits: Enter would take a wrong item.
        if (!isSearching())
            chooseRow(currentRow());
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

} // namespace korvan
