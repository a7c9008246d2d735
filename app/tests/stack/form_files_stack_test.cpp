// The operation and order editors' files cards on the stack: a copy goes to the customer the record has when it is
// made.
#include "attachments_on_stack.h"

#include "core/widgets/snack_bar.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/models/customer_model.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/blocs/operation_form_cubit.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/ui/operation_form_screen.h"

#include "encoded_images.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::runTask;
using testing::waitUntil;

// The files in the documents of the operation's first customer and of the one it was moved to.
using Counts = std::pair<std::size_t, std::size_t>;

// Two customers of my company, and a form's files card whose selection is copied to one of them.
class FilesCopyOnStack : public testing::AttachmentsOnStack
{
protected:
    // A return in the base SetUp does not end this one, so the missing stack is asked about again
    // here before anything is written to it.
    void SetUp() override
    {
        AttachmentsOnStack::SetUp();
        if (noStack())
            return;
        m_anna = customer(u"Anna Bianchi"_s);
        m_bruno = customer(u"Bruno Verdi"_s);
    }

    // Stores a customer and hands back a model with just the id and the name. The id is what the
    // copies are counted by, and the name is what the card's label is compared with.
    [[nodiscard]] CustomerModel customer(const QString &name)
    {
        CustomerModel made;
        made.id = newRecord(u"customers"_s, {{u"name"_s, name}});
        made.name = name;
        return made;
    }

    // Keeps the bloc it makes in m_bloc, so that selectAFile and copyAndCount watch the same one
    // the card works on. It has to run before either of them. An empty id stands for a record that
    // is not stored yet.
    [[nodiscard]] std::shared_ptr<AttachmentsBloc> filesOf(std::optional<QString> id, AttachmentParentType type)
    {
        m_bloc = std::make_shared<AttachmentsBloc>(
            m_files, [this] { return m_companyId; }, std::move(id), type);
        return m_bloc;
    }

    // Puts a file on the record and selects it in the card, as the user would before copying.
    void selectAFile(const QString &parentId, AttachmentParentType type)
    {
        // The upload does not go through m_bloc, which has to hear of the file from the stack. A
        // change made before the channels are joined could pass unheard, and the next wait would
        // then run out.
        ASSERT_TRUE(waitUntil([&] { return testing::allChannelsJoined(*m_client); }));
        (void)uploaded(parentId, type, picked(u"carta_identita.png"_s, testing::encodedImage({64, 48}, Qt::blue)));
        // With exactly one file listed, selecting all selects just that one, and a later count of
        // 1 means one copy of it.
        ASSERT_TRUE(waitUntil([&] { return m_bloc->state().remoteFiles.size() == 1; }));
        runTask(m_bloc->add(SelectAllAttachmentsEvent{}));
    }

    // Copies the selection from the card and tells how many files each customer's documents then hold.
    Counts copyAndCount(SharedAttachmentsSection &card)
    {
        // Expectations here do not stop the function, since the fatal assertions of the test
        // library cannot be used where a value is returned.
        QToolButton *copy = card.copyButton();
        EXPECT_TRUE(copy->isVisible()) << "no copy button";
        copy->click();
        // The click only starts the copy. The status may still be ready from before it, so the
        // notice is awaited first and the return to ready after it.
        EXPECT_TRUE(waitUntil([&] { return SnackBar::current(&card) != nullptr; }));
        EXPECT_TRUE(waitUntil([&] { return m_bloc->state().status == AttachmentsStatus::ready; }));
        // Read from the repository and not from the card, Anna's count first and Bruno's second:
        // Counts(0, 1) is nothing for Anna and one file for Bruno.
        return {runTask(m_files->getFiles(*m_anna.id, AttachmentParentType::customer)).size(),
                runTask(m_files->getFiles(*m_bruno.id, AttachmentParentType::customer)).size()};
    }

    CustomerModel m_anna;
    CustomerModel m_bruno;
    std::shared_ptr<AttachmentsBloc> m_bloc;
};

class OperationFilesOnStack : public FilesCopyOnStack
{
protected:
    // The customers are stored by the parent SetUp, and the repository made here serves both the
    // stored operation and the form.
    void SetUp() override
    {
        FilesCopyOnStack::SetUp();
        if (noStack())
            return;
        m_operations = std::make_shared<OperationsRepository>(m_client);
    }

    // Carries no more than the two ids of my store, and is built anew at each call.
    [[nodiscard]] StoreModel store() const
    {
        StoreModel store;
        store.id = m_mine.storeId;
        store.companyId = m_mine.companyId;
        return store;
    }

    // A stored operation of the customer with one file.
    [[nodiscard]] QString storedOperationOf(const CustomerModel &owner)
    {
        // Creating the operation takes only the staff member and the store. The customer is set on
        // the returned model and reaches the stack with the second write, so both must be done
        // before the form opens.
        OperationModel operation = runTask(m_operations->createNewOperation(m_mine.staffId, store()));
        operation.customerId = owner.id;
        (void)runTask(m_operations->updateOperation(operation));
        return *operation.id;
    }

    // Opens the form on a stored operation, or on a new one when the id is empty. The same id goes
    // to the files and to the screen, so it is copied into the first and not moved.
    void open(std::optional<QString> id)
    {
        StaffMemberModel owner;
        owner.id = m_mine.staffId;
        OperationFormSources sources = OperationFormSources::over(m_operations, nullptr, m_clock);
        sources.currentStore = [this] { return std::optional(store()); };
        m_form = std::make_shared<OperationFormCubit>(std::move(sources), owner, std::nullopt);
        m_screen = std::make_unique<OperationFormScreen>(
            OperationFormScreen::Services{.form = m_form,
                                          .lines = std::make_shared<OperationDetailsListCubit>(),
                                          .lineServices = {.clock = m_clock},
                                          .files = filesOf(id, AttachmentParentType::operation),
                                          .attachments = storedFileServices()},
            id, std::nullopt);
        m_screen->resize(1000, 800);
        m_screen->show();
        // selectAFile reads the operation's id from this state, so the form must be ready before a
        // test goes on.
        ASSERT_TRUE(waitUntil([&] { return m_form->state().status == OperationFormStatus::ready; }));
    }

    // Takes the id from the form and not from the test, because a new operation is opened without
    // one.
    void selectAFile()
    {
        FilesCopyOnStack::selectAFile(*m_form->state().operation.id, AttachmentParentType::operation);
    }
    Counts copyAndCount() { return FilesCopyOnStack::copyAndCount(*m_screen->filesCard()); }

    // Members are destroyed from the last to the first: the screen goes before the form it shows,
    // and the form before the repository.
    std::shared_ptr<OperationsRepository> m_operations;
    std::shared_ptr<OperationFormCubit> m_form;
    std::unique_ptr<OperationFormScreen> m_screen;
};

// The file is selected while the operation is still Anna's. The copy must therefore follow the
// customer at the time of the click, and not the one the form was opened with.
TEST_F(OperationFilesOnStack, AnOperationMovedToAnotherCustomerCopiesItsFilesToTheNewOne)
{
    open(storedOperationOf(m_anna));
    selectAFile();
    EXPECT_EQ(m_screen->filesCard()->inputs().label, u"Anna Bianchi"_s);

    m_form->updateCustomer(m_bruno);
    // Read with no wait in between: the card has to take the new customer within the call that
    // changes it.
    EXPECT_EQ(m_screen->filesCard()->inputs().label, u"Bruno Verdi"_s);
    EXPECT_EQ(copyAndCount(), Counts(0, 1));
}

// The file is there and selected before any customer is, which leaves the missing customer as the
// reason for the hidden button.
TEST_F(OperationFilesOnStack, ANewOperationOffersTheCopyOnceItHasACustomer)
{
    open(std::nullopt);
    selectAFile();
    EXPECT_EQ(m_screen->filesCard()->inputs().label, u"Nuova Pratica"_s);
    EXPECT_FALSE(m_screen->filesCard()->copyButton()->isVisible()) << "a copy offered with no customer to receive it";

    m_form->updateCustomer(m_bruno);
    EXPECT_EQ(m_screen->filesCard()->inputs().label, u"Bruno Verdi"_s);
    EXPECT_EQ(copyAndCount(), Counts(0, 1));
}

// A stored order of Anna's with one file, open in its editor.
class OrderFilesOnStack : public FilesCopyOnStack
{
protected:
    // Stores the order with Anna's id, opens it and selects its file, so that a test starts with a
    // card ready to copy.
    void SetUp() override
    {
        FilesCopyOnStack::SetUp();
        if (noStack())
            return;
        const CompanyIdSource company = [this] { return m_companyId; };
        m_orders = std::make_shared<CustomerOrdersRepository>(m_client, company);
        m_customers = std::make_shared<CustomerRepository>(m_client, company);
        CustomerOrderModel order;
        order.companyId = m_mine.companyId;
        order.storeId = m_mine.storeId;
        order.createdById = m_mine.staffId;
        order.customerId = m_anna.id;
        order.productDescription = u"Caricatore"_s;
        order.orderDate = QDateTime::currentDateTime();
        const std::optional<QString> id = runTask(m_orders->insertOrder(order)).id;
        // A failed insert ends the setup here, and the test body is then skipped, so the id can be
        // dereferenced below.
        ASSERT_TRUE(id.has_value());
        m_form = std::make_shared<CustomerOrderFormCubit>(
            CustomerOrderFormCubit::Sources{.orders = m_orders,
                                            .customers = m_customers,
                                            .clock = m_clock,
                                            .session =
                                                [this] {
                                                    return OrderFormSession{*m_companyId, std::nullopt, std::nullopt};
                                                }},
            std::nullopt, std::nullopt);
        m_screen = std::make_unique<CustomerOrderFormScreen>(
            m_form,
            CustomerOrderFormScreen::Services{
                .customers =
                    {.customers = std::make_shared<CustomersListCubit>(m_customers, company),
                     .newForm = [this, company] { return std::make_shared<CustomerFormCubit>(m_customers, company); }},
                .files = filesOf(id, AttachmentParentType::customerOrder),
                .attachments = storedFileServices()},
            std::nullopt, id, [] {});
        m_screen->resize(1000, 900);
        m_screen->show();
        // The stored order names its customer by id only. The label needs the name, so the
        // customer itself must have been loaded before a test compares it.
        ASSERT_TRUE(waitUntil([&] { return m_form->state().order.customer.has_value(); }));
        selectAFile(*id, AttachmentParentType::customerOrder);
    }

    // The repositories are declared first and so outlive the form and the screen that use them.
    std::shared_ptr<CustomerOrdersRepository> m_orders;
    std::shared_ptr<CustomerRepository> m_customers;
    std::shared_ptr<CustomerOrderFormCubit> m_form;
    std::unique_ptr<CustomerOrderFormScreen> m_screen;
};

// The setup has already selected the file, so what changes between the two labels is the customer
// alone.
TEST_F(OrderFilesOnStack, AnOrderGivenToAnotherCustomerCopiesItsFilesToTheNewOne)
{
    EXPECT_EQ(m_screen->filesCard()->inputs().label, u"Anna Bianchi"_s);
    m_form->updateCustomer(m_bruno);
    EXPECT_EQ(m_screen->filesCard()->inputs().label, u"Bruno Verdi"_s);
    EXPECT_EQ(copyAndCount(*m_screen->filesCard()), Counts(0, 1));
}

} // namespace
} // namespace korvan
