/*
 * Builds the register page and links its search box, list and buttons to the cubit and to the
 * callbacks in Actions. Typed text and the first load go to the cubit; its change signal comes
 * back to render(), which picks the list, the spinner or the empty notice. Clicks on rows reach
 * open() and edit() through the delegate's signals, keys through the event filter. Once an edit
 * form closes, the list is loaded again.
 */
#include "features/customers/ui/customers_list_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/ui/customer_row_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

CustomersListScreen::CustomersListScreen(std::shared_ptr<CustomersListCubit> cubit, bool hasCompany, Actions actions,
                                         QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_hasCompany(hasCompany), m_actions(std::move(actions))
{
    setObjectName(u"customersListScreen"_s);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PageAppBar(u"Anagrafica Clienti"_s, m_actions.back, this);
    m_new = new QPushButton(u"NUOVO"_s, bar);
    m_new->setObjectName(u"customersNew"_s);
    m_new->setIcon(korvanIcon(KorvanIcon::personAdd, palette().color(QPalette::ButtonText), 18));
    connect(m_new, &QPushButton::clicked, this, [this] {
        if (m_actions.create)
            m_actions.create();
    });
    bar->addAction(m_new);
    page->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"customersSearch"_s);
    m_search->setPlaceholderText(u"Cerca cliente per nome o telefono..."_s);
    m_search->addAction(korvanIcon(KorvanIcon::search, palette().color(QPalette::Text), 18),
                        QLineEdit::LeadingPosition);
    // Without a company this page starts neither a search nor a load, so the field takes text but
    // the list stays as the cubit holds it.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_hasCompany)
            m_cubit->searchCustomers(text);
    });
    body->addWidget(m_search);
    m_list = new QListView(this);
    m_list->setObjectName(u"customersList"_s);
    m_list->setSpacing(5);
    // One size stands for all rows, so the view need not ask the delegate row by row. This holds
    // because the delegate's sizeHint() depends on font and style, not on the customer.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate paints from the record itself, so this text is not what is drawn. It gives the
    // name and, on a second line, the contacts; being valid, it also tells paint() that the row
    // still exists.
    m_rows = new RecordTableModel<CustomerModel>(
        *m_cubit,
        {{QString(), [](const CustomerModel &customer) { return customer.name + u"\n"_s + subtitle(customer); }}},
        m_list);
    auto *rows = new CustomerRowDelegate(m_rows, m_list);
    m_list->setItemDelegate(rows);
    m_list->setModel(m_rows);
    connect(rows, &CustomerRowDelegate::openRequested, this, [this](const QModelIndex &index) { open(index); });
    connect(rows, &CustomerRowDelegate::editRequested, this,
            [this](const QModelIndex &index) { edit(m_rows->record(index.row())); });
    m_list->installEventFilter(this);
    body->addWidget(m_list, 1);
    m_loading = centredProgressSpinner(32, this);
    m_loading->setObjectName(u"customersLoading"_s);
    body->addWidget(m_loading, 1);
    m_empty = new QWidget(this);
    m_empty->setObjectName(u"customersEmpty"_s);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    auto *people = new PlainLabel(m_empty);
    people->setPixmap(korvanIconPixmap(KorvanIcon::people, 48, KorvanThemeContext::of(this).roles().mutedText));
    people->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(people);
    m_emptyText = new PlainLabel(u"Nessun cliente in lista"_s, m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch();
    body->addWidget(m_empty, 1);
    page->addLayout(body, 1);

    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    render();
    // Started after the connection and the first render(), so that what the load changes is also
    // shown.
    if (m_hasCompany)
        launch(m_cubit->loadCustomers());
}

QString CustomersListScreen::subtitle(const CustomerModel &customer)
{
    QStringList texts;
    // A customer with phone 333, no e-mail and 2 files gives "333 - 2 doc", from the same pieces
    // the delegate paints.
    for (const ContactPiece &piece : customerContactPieces(customer))
        texts.append(piece.text);
    return texts.join(u" - "_s);
}

// A copy: the holder may change its list while the details are open.
void CustomersListScreen::open(const QModelIndex &index)
{
    // Enter with no current row arrives here with an invalid index, which has no record to open.
    if (!index.isValid() || !m_actions.open)
        return;
    const CustomerModel customer = m_rows->record(index.row());
    m_actions.open(customer);
}

// A copy: the holder may change its list while the form is open.
void CustomersListScreen::edit(CustomerModel customer)
{
    if (!m_actions.edit)
        return;
    // The callback may run after this page is gone; the guarded pointer is then null and no reload
    // is started.
    const QPointer<CustomersListScreen> self = this;
    m_actions.edit(this, customer, [self] {
        if (self)
            launch(self->m_cubit->loadCustomers());
    });
}

bool CustomersListScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Enter opens the current row's customer as a click does; F2, the usual key to edit the current item,
    // edits it.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            open(m_list->currentIndex());
            // Taken even when nothing was opened, so the list does not handle the key as well.
            return true;
        }
        if (key == Qt::Key_F2) {
            if (const QModelIndex current = m_list->currentIndex(); current.isValid())
                edit(m_rows->record(current.row()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The rows follow the holder through the model; the page only chooses between the list and its notice.
void CustomersListScreen::render()
{
    const auto &state = m_cubit->state();
    const bool empty = state.rows.empty();
    // A reload with rows on screen keeps them: 12 rows while loading show the list, no rows while
    // loading the spinner, no rows in another status the notice.
    const bool loading = empty && state.status == ListStatus::loading;
    m_list->setVisible(!empty);
    m_loading->setVisible(loading);
    m_empty->setVisible(empty && !loading);
}

} // namespace korvan
