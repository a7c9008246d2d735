#include "features/customers/ui/customers_list_screen.h"

#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "features/customers/blocs/customers_list_cubit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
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
    m_new->setIcon(korvanIcon(KorvanIcon::person, palette().color(QPalette::ButtonText), 18));
    connect(m_new, &QPushButton::clicked, this, [this] {
        if (m_actions.create)
            m_actions.create();
    });
    bar->addAction(m_new);
    page->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(u"Cerca cliente per nome o telefono..."_s);
    m_search->addAction(korvanIcon(KorvanIcon::search, palette().color(QPalette::Text), 18), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_hasCompany)
            m_cubit->searchCustomers(text);
    });
    body->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setSpacing(5);
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const CustomerModel *customer = m_cubit->state().find(item->data(Qt::UserRole).toString());
        if (customer && m_actions.open)
            m_actions.open(*customer);
    });
    body->addWidget(m_list, 1);
    m_empty = new QLabel(u"Nessun cliente in lista"_s, this);
    m_empty->setAlignment(Qt::AlignCenter);
    body->addWidget(m_empty, 1);
    page->addLayout(body, 1);

    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    render();
    if (m_hasCompany)
        QCoro::connect(m_cubit->loadCustomers(), this, [] {});
}

QString CustomersListScreen::avatarLetter(const CustomerModel &customer)
{
    return customer.name.isEmpty() ? u"?"_s : customer.name.left(1).toUpper();
}

QString CustomersListScreen::subtitle(const CustomerModel &customer)
{
    QString line = u"☎ "_s + customer.phoneNumber;
    if (!customer.email.isEmpty())
        line += u" - ✉ "_s + customer.email;
    if (!customer.files().isEmpty())
        line += u" - 📎 %1 doc"_s.arg(customer.files().size());
    return line;
}

void CustomersListScreen::render()
{
    const auto &state = m_cubit->state();
    m_list->clear();
    for (const CustomerModel &customer : state.rows) {
        auto *item = new QListWidgetItem(m_list);
        item->setText(avatarLetter(customer) + u"  "_s + customer.name + u"\n"_s + subtitle(customer));
        item->setData(Qt::UserRole, customer.id.value_or(QString()));
        auto *row = new QWidget(m_list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 4, 0);
        line->addStretch();
        auto *edit = new QToolButton(row);
        edit->setObjectName(u"customerEdit"_s);
        edit->setToolTip(u"Modifica"_s);
        edit->setIcon(korvanIcon(KorvanIcon::edit, palette().color(QPalette::Text), 18));
        connect(edit, &QToolButton::clicked, this, [this, customer] {
            if (!m_actions.edit)
                return;
            const QPointer<CustomersListScreen> self = this;
            m_actions.edit(customer, [self] {
                if (self)
                    QCoro::connect(self->m_cubit->loadCustomers(), self.data(), [] {});
            });
        });
        line->addWidget(edit);
        m_list->setItemWidget(item, row);
    }
    const bool empty = state.rows.empty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty && state.status != ListStatus::loading);
}

} // namespace korvan
