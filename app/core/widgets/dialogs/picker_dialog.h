#pragma once

#include "core/time/clock.h"
#include "core/utils/debouncer.h"
#include "core/widgets/dialogs/picker_item.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace korvan {

class PickerItemModel;

// The items matching a search text; it may wait for the backend and may throw the repository's error.
using PickerSearch = std::function<QCoro::Task<std::vector<PickerItem>>(QString query)>;

struct PickerOptions
{
    QString title;
    QString searchPlaceholder = QStringLiteral("Cerca...");
    QString emptyText = QStringLiteral("Nessun risultato");
    // The button under the list that closes the picker asking for something new (e.g. "Aggiungi ...");
    // none when empty.
    QString actionLabel;
    // False keeps the picker open on its action, for an action that opens a dialog of its own over the
    // picker; the host closes the picker when that dialog brings back a choice.
    bool actionCloses = true;
    // The action as a full-width button between the search field and the list, with a divider under it,
    // for an action the user reaches for before scrolling.
    bool actionAboveList = false;
    // A close button at the end of the title's row, for a picker shown as a tall sheet whose outside is
    // far from the pointer.
    bool closeButton = false;
    // False hands the search the text as typed, blanks included.
    bool trimQuery = true;
    // A spinner in place of an empty list while a search runs; false leaves the empty list as it is.
    bool searchingSpinner = true;
    // Every row's first line in bold; a second line stays regular.
    bool boldRows = false;
    // How long typing must pause before a search; zero searches at every change of the text.
    std::chrono::milliseconds debounce{0};
    std::shared_ptr<Clock> clock = Clock::system();
};

// The one searchable chooser of the program, a modal dialog: a search field, the matching items and
// an optional action. The arrow keys move through the items while typing, Enter takes the current
// one, Escape closes with nothing chosen. An answer to an older search never replaces a newer one.
// Given no search, the picker shows a list held elsewhere: its host hands it each state of that list
// with showHeld and searches through searchField() itself.
class PickerDialog final : public QDialog
{
    Q_OBJECT
public:
    PickerDialog(PickerOptions options, PickerSearch search, QWidget *parent = nullptr);
    ~PickerDialog() override;

    // A search over a fixed list: the items whose text or subtitle holds the query, ignoring case.
    [[nodiscard]] static PickerSearch searchIn(std::vector<PickerItem> items);

    // Set once the picker closed with an item.
    [[nodiscard]] const std::optional<PickerItem> &chosenItem() const { return m_chosen; }
    // True once the picker closed through its action button.
    [[nodiscard]] bool actionChosen() const { return m_actionChosen; }
    [[nodiscard]] QString query() const;
    // Asks again for the current text, for a search over data that changed while the picker is open.
    void refresh();
    // Without a search of its own: the held list's items, or a spinner in place of the list while that
    // list loads.
    void showHeld(std::vector<PickerItem> items, bool loading);
    [[nodiscard]] const std::vector<PickerItem> &shownItems() const;
    [[nodiscard]] bool isSearching() const { return m_searching || m_debouncer.isPending(); }

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QListView *list() const { return m_list; }
    // The row the arrow keys have reached, -1 without one.
    [[nodiscard]] int currentRow() const;
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QPushButton *actionButton() const { return m_action; }
    [[nodiscard]] QWidget *spinner() const { return m_spinner; }

Q_SIGNALS:
    void itemChosen(const korvan::PickerItem &item);
    // Carries the search text, which the new record may start from.
    void actionRequested(const QString &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Answer
    {
        std::vector<PickerItem> items;
        QString error;
    };

    void queryChanged();
    void startSearch();
    void showAnswer(quint64 sequence, Answer answer);
    void showItems(std::vector<PickerItem> items, const QString &error);
    void chooseRow(int row);
    void chooseAction();
    [[nodiscard]] static QCoro::Task<Answer> answerOf(PickerSearch search, QString query);

    PickerOptions m_options;
    PickerSearch m_searchFunction;
    Debouncer m_debouncer;
    quint64 m_sequence = 0;
    bool m_searching = false;
    std::optional<PickerItem> m_chosen;
    bool m_actionChosen = false;

    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    PickerItemModel *m_rows = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_action = nullptr;
};

} // namespace korvan
