#include "core/widgets/dialogs/picker_dialog.h"

#include "core/data/app_exception.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/picker_item_delegate.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSwatchSize = 16;

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(pixmap.rect().adjusted(1, 1, -1, -1));
    return QIcon(pixmap);
}

bool matches(const PickerItem &item, const QString &query)
{
    return item.text.contains(query, Qt::CaseInsensitive) || item.subtitle.contains(query, Qt::CaseInsensitive);
}

} // namespace

PickerDialog::PickerDialog(PickerOptions options, PickerSearch search, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
    , m_searchFunction(std::move(search))
    , m_debouncer(m_options.debounce, m_options.clock)
{
    setObjectName(u"pickerDialog"_s);
    setMinimumSize(420, 480);
    QVBoxLayout *column = buildDialogFrame(*this, m_options.title);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"pickerSearch"_s);
    m_search->setPlaceholderText(m_options.searchPlaceholder);
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    column->addWidget(m_search);

    m_list = new QListWidget(this);
    m_list->setObjectName(u"pickerList"_s);
    m_list->setItemDelegate(new PickerItemDelegate(m_list));
    m_list->setUniformItemSizes(false);
    m_list->setIconSize(QSize(24, 24));
    column->addWidget(m_list, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(u"pickerStatus"_s);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    applyTextStyle(*m_status, KorvanThemeContext::of(this).theme().text.bodyMedium);
    m_status->hide();
    column->addWidget(m_status);

    if (!m_options.actionLabel.isEmpty()) {
        m_action = new QPushButton(m_options.actionLabel, this);
        m_action->setObjectName(u"pickerAction"_s);
        m_action->setAutoDefault(false);
        column->addWidget(m_action);
        connect(m_action, &QPushButton::clicked, this, [this] { chooseAction(); });
    }

    connect(m_search, &QLineEdit::textChanged, this, [this] { queryChanged(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseRow(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { chooseRow(m_list->row(item)); });
    m_search->setFocus();
    startSearch();
}

PickerDialog::~PickerDialog() = default;

PickerSearch PickerDialog::searchIn(std::vector<PickerItem> items)
{
    return [items = std::move(items)](QString query) -> QCoro::Task<std::vector<PickerItem>> {
        std::vector<PickerItem> found;
        const QString wanted = query.trimmed();
        std::copy_if(items.begin(), items.end(), std::back_inserter(found),
                     [&wanted](const PickerItem &item) { return matches(item, wanted); });
        co_return found;
    };
}

QString PickerDialog::query() const
{
    return m_search->text().trimmed();
}

void PickerDialog::refresh()
{
    startSearch();
}

void PickerDialog::queryChanged()
{
    if (m_options.debounce.count() > 0)
        m_debouncer.run([this] { startSearch(); });
    else
        startSearch();
}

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
    const quint64 sequence = ++m_sequence;
    m_searching = true;
    if (m_shown.empty()) {
        m_status->setText(u"Ricerca in corso..."_s);
        m_status->show();
    }
    QCoro::connect(answerOf(m_searchFunction, query()), this,
                   [this, sequence](Answer answer) { showAnswer(sequence, std::move(answer)); });
}

void PickerDialog::showAnswer(quint64 sequence, Answer answer)
{
    // Only the answer to the latest search is shown; one that took longer than a newer search is dropped.
    if (sequence != m_sequence)
        return;
    m_searching = false;
    m_shown = std::move(answer.items);
    m_list->clear();
    // Rows of one shape let the view measure one row instead of every row: with thousands of customers
    // the list then lays out and paints only what is in view.
    const bool oneShape = std::all_of(m_shown.begin(), m_shown.end(), [this](const PickerItem &item) {
        return item.subtitle.isEmpty() == m_shown.front().subtitle.isEmpty();
    });
    m_list->setUniformItemSizes(oneShape);
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    // The same icon in the same colour is drawn once per answer, not once per row.
    QHash<QString, QIcon> icons;
    for (const PickerItem &item : m_shown) {
        auto *row = new QListWidgetItem(item.text);
        row->setData(PickerItemDelegate::kSubtitleRole, item.subtitle);
        row->setToolTip(item.subtitle.isEmpty() ? item.text : item.text + u"\n"_s + item.subtitle);
        if (item.icon || item.colour.isValid()) {
            const QColor colour = item.colour.isValid() ? item.colour : theme.primary();
            const QString key = (item.icon ? QString::number(int(*item.icon)) : u"swatch"_s) + colour.name(QColor::HexArgb);
            auto found = icons.find(key);
            if (found == icons.end())
                found = icons.insert(key, item.icon ? korvanIcon(*item.icon, colour) : swatch(colour));
            row->setIcon(*found);
        }
        m_list->addItem(row);
    }
    if (!m_shown.empty())
        m_list->setCurrentRow(0);
    const QString status = !answer.error.isEmpty() ? answer.error : m_shown.empty() ? m_options.emptyText : QString();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

void PickerDialog::chooseRow(int row)
{
    if (row < 0 || row >= int(m_shown.size()))
        return;
    m_chosen = m_shown[std::size_t(row)];
    Q_EMIT itemChosen(*m_chosen);
    accept();
}

void PickerDialog::chooseAction()
{
    m_actionChosen = m_options.actionCloses;
    Q_EMIT actionRequested(query());
    if (m_options.actionCloses)
        accept();
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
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
            chooseRow(m_list->currentRow());
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

} // namespace korvan
