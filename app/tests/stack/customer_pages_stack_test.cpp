/*
 * Drives the customer detail page and the new-customer form as a user would, with clicks and typed
 * text, then asks the backend what was really stored. The fixture builds a page around one
 * AttachmentsBloc kept in m_bloc, so a test can wait on the same state the page shows, and it
 * replaces the file dialogs with answers from m_picked. The work behind a click is asynchronous,
 * so the tests wait for a state change before checking results. The form tests follow files and
 * customer through a quick save, a full save, and a save pressed during an upload.
 */
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/widgets/korvan_text_field.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/attachment_grid.h"
#include "features/attachments/ui/qr_upload_dialog.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/ui/customer_detail_screen.h"
#include "features/customers/ui/customer_documents_pane.h"
#include "features/customers/ui/customer_form_screen.h"

#include "attachments_on_stack.h"
#include "loopback_proxy.h"
#include "requests_in_flight.h"
#include "run_task.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// The customer pages over the customer's real files, with the computer's dialogs scripted.
class CustomerPagesOnStack : public AttachmentsOnStack
{
protected:
    void SetUp() override
    {
        AttachmentsOnStack::SetUp();
        if (noStack())
            return;
        // Downloads and rotations go to the real repository, which the two lambdas keep alive
        // through their own shared pointer. The dialogs answer at once: picking returns whatever
        // m_picked holds at that moment, and choosing a folder or a save name returns no choice.
        m_services = {
            .download =
                [files = m_files](QString path, Bucket bucket) {
                    return files->downloadAttachmentBytes(std::move(path), bucket);
                },
            .rotate = [files = m_files](AttachmentModel file,
                                        int turns) { return files->rotateAttachment(std::move(file), turns); },
            .dialogs = {.pickFiles = [this](QWidget *) { return m_picked; },
                        .chooseFolder = [](QWidget *, const QString &, const QString &) { return std::nullopt; },
                        .saveFile = [](QWidget *, const QString &, const QString &) { return std::nullopt; },
                        .exists = [](const QString &path) { return QFile::exists(path); },
                        .remove = [](const QString &path, QString *) { return QFile::remove(path); }},
            .preferences = std::make_shared<PreferencesStore>(m_config.filePath(u"preferences.json"_s)),
            .companyId = [this] { return m_companyId; },
            .showPhoneUpload =
                [this](QWidget *, PhoneUploadRequest request, std::shared_ptr<AttachmentsBloc>) {
                    // No dialog opens here. The request is recorded, so a test can wait for it to
                    // arrive and then see which parent the phone upload was asked for.
                    return testing::atOnce([&] { m_phoneRequests.push_back(request); });
                },
            .thumbnails = std::make_shared<ThumbnailCache>(),
        };
        m_customers = std::make_shared<CustomerRepository>(m_client, [this] { return m_companyId; });
    }

    // Each call replaces m_bloc, so the tests watch the holder of the page built last. No customer
    // id means a customer not stored yet, and no repository means the fixture's own m_files.
    std::shared_ptr<AttachmentsBloc> holder(std::optional<QString> customerId,
                                            std::shared_ptr<AttachmentsRepository> files = {})
    {
        m_bloc = std::make_shared<AttachmentsBloc>(
            files ? files : m_files, [this] { return m_companyId; }, std::move(customerId),
            AttachmentParentType::customer);
        return m_bloc;
    }

    CustomerDetailScreen *detail(const CustomerModel &customer, std::function<QCoro::Task<QUrl>()> link)
    {
        CustomerDetailScreen::Services services{
            .files = holder(customer.id), .uploadLink = std::move(link), .attachments = m_services};
        // The host widget is the parent and so owns the page; tests hold a plain pointer and must
        // not delete it.
        return new CustomerDetailScreen(
            customer, std::move(services), [] {}, &m_host);
    }

    // A new customer's form, its files sent through the given repository; each close records how many files the
    // customer then had stored.
    CustomerFormScreen *newCustomerForm(std::shared_ptr<AttachmentsRepository> files = {})
    {
        auto cubit = std::make_shared<CustomerFormCubit>(m_customers, [this] { return m_companyId; });
        return new CustomerFormScreen(
            cubit, std::nullopt, std::nullopt,
            [this](std::optional<CustomerModel> stored) {
                // The files are counted inside the close callback itself, so one stored only after
                // the form closed is missing from the number. A close without a stored customer
                // leaves the count unset.
                m_closed.push_back(stored);
                if (stored && stored->id)
                    m_filesAtClose = runTask(m_files->getFiles(*stored->id, AttachmentParentType::customer)).size();
            },
            CustomerFormScreen::Files{.holder = holder(std::nullopt, std::move(files)), .services = m_services},
            &m_host);
    }

    // Asks the backend instead of the form, so a customer saved twice shows up as 2.
    [[nodiscard]] std::size_t storedCustomers() { return runTask(m_customers->getCustomers(m_mine.companyId)).size(); }

    QTemporaryDir m_config;
    QWidget m_host;
    AttachmentServices m_services;
    std::shared_ptr<CustomerRepository> m_customers;
    std::shared_ptr<AttachmentsBloc> m_bloc;
    // Set it before the click that opens the picker; it is read when the picker is called.
    std::vector<PickedFile> m_picked;
    std::vector<PhoneUploadRequest> m_phoneRequests;
    std::vector<std::optional<CustomerModel>> m_closed;
    // Unset and zero mean different things: no close with a stored customer so far, or a close
    // before any file had arrived.
    std::optional<std::size_t> m_filesAtClose;
};

QCoro::Task<QUrl> phoneLink()
{
    co_return QUrl(u"https://korvan.example/upload/customer/1?token=t"_s);
}

QCoro::Task<QUrl> refusedLink()
{
    throw AppException(u"Link non disponibile"_s);
    // Never reached, but it makes this function a coroutine. The exception is then kept in the
    // task and thrown to whoever awaits it; without this line it would be thrown at the call
    // itself.
    co_return QUrl();
}

TEST_F(CustomerPagesOnStack, DetailShowsContactsTheDocumentsPaneAndThePhoneUploadCode)
{
    // The ampersand in the name matters later: the upload dialog's title must show it unchanged.
    const CustomerModel customer{
        .id = newCustomer(), .name = u"Rossi & Figli"_s, .doNotDisturb = true, .companyId = m_mine.companyId};
    CustomerDetailScreen *page = detail(customer, &phoneLink);
    EXPECT_FALSE(page->privacyBox()->isHidden());
    EXPECT_EQ(page->privacyText()->text(), u"PRIVACY: Non disturbare"_s);
    // Collects the labels afresh on each call, so a check sees the texts the page has at that
    // moment.
    const auto texts = [page] {
        QStringList all;
        for (QLabel *label : page->findChildren<QLabel *>())
            all << label->text();
        return all;
    };
    EXPECT_TRUE(texts().contains(u"Non fornita"_s));
    EXPECT_TRUE(texts().contains(u"Nessun appunto"_s));
    EXPECT_EQ(page->findChild<SharedAttachmentsSection *>(), nullptr) << "one set of buttons, not a second card";
    CustomerDocumentsPane *documents = page->documents();
    // The page needs a size and a shown host before the mouse clicks further down, which are aimed
    // at the cards' place on screen.
    page->resize(1000, 700);
    m_host.show();
    // Until loading ends, an empty list says nothing about the customer's documents, so the "no
    // documents" label is checked after this wait.
    ASSERT_TRUE(waitUntil([this] { return m_bloc->state().status == AttachmentsStatus::ready; }));
    EXPECT_TRUE(documents->loadingIndicator()->isHidden());
    EXPECT_FALSE(documents->emptyLabel()->isHidden());
    EXPECT_EQ(documents->emptyLabel()->text(), u"Nessun documento presente"_s);

    // One picked file goes straight up, under its own name.
    m_picked = {picked(u"scan.pdf"_s, "%PDF-1.4 scan", 13), picked(u"other.pdf"_s, "%PDF-1.4 other", 14)};
    // Nothing is selected yet, so there is nothing to delete.
    EXPECT_FALSE(page->deleteButton()->isEnabled());
    page->uploadButton()->click();
    ASSERT_TRUE(waitUntil([this] { return m_bloc->state().remoteFiles.size() == 1; }));
    // Read from the backend, not from the page's state. Two files were offered and the first alone
    // must be there, with "scan.pdf" stored under the name "scan".
    const auto stored = runTask(m_files->getFiles(*customer.id, AttachmentParentType::customer));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().name, u"scan"_s);
    ASSERT_EQ(documents->cards().size(), 1u);
    EXPECT_TRUE(documents->emptyLabel()->isHidden());

    page->qrButton()->click();
    // The dialog can open only once the link task has answered, so it is waited for rather than
    // expected right after the click.
    ASSERT_TRUE(waitUntil([page] { return page->qrDialog() != nullptr; }));
    EXPECT_EQ(page->qrDialog()->windowTitle(), u"Scatta per Rossi & Figli"_s);
    // The dialog starts from the one file uploaded above.
    EXPECT_EQ(page->qrDialog()->initialCount(), 1);
    page->qrDialog()->close();

    // "ELIMINA FILE" follows the selection a click on a card makes, and deletes what is selected.
    QTest::mouseClick(documents->cards().front(), Qt::LeftButton);
    // Three clicks on the same card select it, clear it and select it again. The delete button has
    // to follow each change, and the last click leaves the card selected for the deletion.
    ASSERT_TRUE(waitUntil([page] { return page->deleteButton()->isEnabled(); }));
    EXPECT_TRUE(documents->cards().front()->property("selected").toBool());
    QTest::mouseClick(documents->cards().front(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return !page->deleteButton()->isEnabled(); }));
    QTest::mouseClick(documents->cards().front(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return page->deleteButton()->isEnabled(); }));
    page->deleteButton()->click();
    ASSERT_TRUE(waitUntil([this] { return m_bloc->state().remoteFiles.empty(); }));
    // The page's list is already empty here; this confirms that the stored file went too.
    EXPECT_TRUE(runTask(m_files->getFiles(*customer.id, AttachmentParentType::customer)).empty());
    EXPECT_FALSE(documents->emptyLabel()->isHidden());
}

TEST_F(CustomerPagesOnStack, ARefusedPhoneLinkIsToldAndOpensNothing)
{
    const CustomerModel customer{
        .id = newCustomer(), .name = u"Anna"_s, .email = u"a@b.it"_s, .companyId = m_mine.companyId};
    CustomerDetailScreen *page = detail(customer, &refusedLink);
    EXPECT_TRUE(page->privacyBox()->isHidden());
    page->qrButton()->click();
    // The button being enabled is taken as the sign that the link request is over; the missing
    // dialog is checked after that.
    ASSERT_TRUE(waitUntil([page] { return page->qrButton()->isEnabled(); }));
    EXPECT_EQ(page->qrDialog(), nullptr);
    // The host is never shown in this test, so plain visibility would be false for each label.
    // isVisibleTo asks whether the label would show if the page did, which leaves out hidden
    // messages.
    bool told = false;
    for (QLabel *label : page->findChildren<QLabel *>())
        told = told || (label->isVisibleTo(page) && label->text().contains(u"Link non disponibile"_s));
    EXPECT_TRUE(told);
}

TEST_F(CustomerPagesOnStack, TheFilesCardSavesANewCustomerOnceAndTheFormStaysOpen)
{
    CustomerFormScreen *page = newCustomerForm();
    ASSERT_NE(page->filesCard(), nullptr);
    page->nameField()->setText(u"Giulia Verdi"_s);
    // A phone upload needs a customer id to attach to, and this customer has none yet. The card
    // therefore has to store the customer first, and the request that arrives proves it did.
    page->filesCard()->phoneButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !m_phoneRequests.empty(); }));
    EXPECT_TRUE(m_closed.empty()) << "the quick save keeps the form open";
    ASSERT_EQ(storedCustomers(), 1u);
    const QString id = runTask(m_customers->getCustomers(m_mine.companyId)).front().id.value_or(QString());
    EXPECT_EQ(m_phoneRequests.front().parentId, id);
    EXPECT_EQ(m_phoneRequests.front().parentType, AttachmentParentType::customer);
    // The holder began without a parent; from here on it knows the stored customer.
    EXPECT_EQ(m_bloc->state().parentId, id);

    page->noteField()->setText(u"cliente abituale"_s);
    // The customer already exists by now, so this save must update that row: the count stays at
    // one, the id is unchanged and the note has been added.
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !m_closed.empty(); }));
    EXPECT_EQ(storedCustomers(), 1u) << "the form's own save updates the customer the card stored";
    EXPECT_EQ(m_closed.front()->id, id);
    EXPECT_EQ(runTask(m_customers->getCustomers(m_mine.companyId)).front().note, u"cliente abituale"_s);
}

TEST_F(CustomerPagesOnStack, FilesHeldOnANewCustomerAreStoredUnderItsIdBeforeTheFormCloses)
{
    CustomerFormScreen *page = newCustomerForm();
    // The event goes straight to the holder, past the picker. With no customer id to store under,
    // the file waits among the local files.
    m_bloc->add(AddAttachmentsEvent{{picked(u"documento.pdf"_s, "%PDF-1.4 id", 11)}});
    ASSERT_TRUE(waitUntil([this] { return m_bloc->state().localFiles.size() == 1; }));
    page->nameField()->setText(u"Paolo Neri"_s);
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !m_closed.empty(); }));
    // Two optionals are checked before use: the form may close without a customer, and a customer
    // may lack an id.
    ASSERT_TRUE(m_closed.front() && m_closed.front()->id);
    // An unset count fails this as well as a zero, so it also proves that the close handed over a
    // stored customer.
    EXPECT_EQ(m_filesAtClose, 1u);
    EXPECT_EQ(runTask(m_files->getFiles(*m_closed.front()->id, AttachmentParentType::customer)).size(), 1u);
}

// The files card's quick save sends the files held on the new customer under its id; "SALVA" pressed while they
// are on their way stores the customer without sending them a second time.
TEST_F(CustomerPagesOnStack, FilesHeldOnANewCustomerGoUpOnceWhenSavedDuringTheirUpload)
{
    // The form's repository sends its requests through the relay, while m_files still talks to the
    // backend directly. The test can therefore hold an upload back and go on reading what is
    // stored.
    LoopbackProxy relay(m_stack.baseUrl());
    const auto relayed = signedInClient(m_stack, m_mine.user.email, m_mine.user.password, relay.url());
    CustomerFormScreen *page = newCustomerForm(std::make_shared<AttachmentsRepository>(
        relayed, [this] { return m_companyId; }, m_clock));
    m_bloc->add(AddAttachmentsEvent{{picked(u"documento.pdf"_s, "%PDF-1.4 id", 11)}});
    ASSERT_TRUE(waitUntil([this] { return m_bloc->state().localFiles.size() == 1; }));
    page->nameField()->setText(u"Sara Blu"_s);
    // Holds back file uploads alone. The request that stores the customer passes, and the card
    // needs that one to get an id.
    relay.setRules([](const QString &method, const QString &path) {
        return LoopbackProxy::Rule{.hold = method == u"POST"_s && path.startsWith(u"/storage/v1/object/"_s)};
    });
    page->filesCard()->phoneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return relay.holds(u"POST /storage/v1/object/"_s); }));
    // New uploads now pass while the first one is still held, so a second copy sent by the save
    // would reach the backend and be counted.
    relay.setRules({});
    // A copy sent now would not share the held one's name.
    m_clock->advance(std::chrono::milliseconds(5));

    // The form must close while the upload is still held, since the relay lets it go only after
    // this wait.
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !m_closed.empty(); }));
    ASSERT_TRUE(m_closed.front() && m_closed.front()->id);
    relay.releaseHeld();
    ASSERT_TRUE(waitUntil(
        [&] { return !runTask(m_files->getFiles(*m_closed.front()->id, AttachmentParentType::customer)).empty(); }));
    // Counting as soon as the first file appears could miss a second copy still on its way, so the
    // relayed client has to fall quiet first.
    EXPECT_TRUE(waitForRequestsToEnd(*relayed));
    EXPECT_EQ(runTask(m_files->getFiles(*m_closed.front()->id, AttachmentParentType::customer)).size(), 1u);
}

} // namespace
} // namespace korvan::testing
