/*
 * Adds two customer rows to the close-mid-save table: a documents pane that deletes a stored file,
 * and a new customer's form that saves the customer together with a file picked beforehand. Both
 * saves have more than one part, and the request held belongs to one of them, so the checks look
 * for the whole unit on the stack. The new customer's functions have external linkage, so that
 * rows elsewhere can use them; the pane's stay private here.
 */
#include "core/blocs/launch.h"
#include "features/attachments/attachments.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/ui/customer_documents_pane.h"
#include "features/customers/ui/customer_form_screen.h"

#include "closing_mid_save.h"
#include "shared_rows.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared exactly in customerWithItsFile, so a save that changed its letter case would count as
// not stored.
const QString kNewCustomer = u"paolo verdi"_s;

// A file of the row's customer, stored on the stack and shown as a card of the customer's documents.
QWidget *documentsPane(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"carla blu"_s);
    runTask(test.files->uploadAndRegisterFile(
        Bucket::documents, test.tenant.companyId, *test.customer.id, AttachmentParentType::customer,
        UploadSource{.rawBytes = "%PDF-1.4\n%%EOF\n", .rawFileName = u"documento.pdf"_s}));
    // Read back because the id and the storage path are known only once the file is stored;
    // fileGone looks for both after the pane is closed.
    const std::vector<AttachmentModel> saved =
        runTask(test.files->getFiles(*test.customer.id, AttachmentParentType::customer));
    EXPECT_EQ(saved.size(), 1U);
    test.ids = {saved.front().id.value_or(QString()), saved.front().storagePath.value_or(QString())};
    // The holder is given no customer id; the event below hands it the files just read.
    auto files =
        std::make_shared<AttachmentsBloc>(test.files, test.company, std::nullopt, AttachmentParentType::customer);
    launch(files->add(RemoteAttachmentsUpdatedEvent{saved}));
    return new CustomerDocumentsPane(files, AttachmentServices{.companyId = test.company}, host);
}

// A click selects the card, and the delete button removes the selected file.
void deleteDocument(ClosingMidSave &, QWidget *page)
{
    auto *pane = static_cast<CustomerDocumentsPane *>(page);
    ASSERT_EQ(pane->cards().size(), 1U);
    // Kept in a QPointer, which turns null when the card is deleted, so the checks below can
    // follow the clicked card without touching freed memory.
    const QPointer<QWidget> card = pane->cards().front();
    QTest::mouseClick(card, Qt::LeftButton);
    // The click selected the file, which draws the cards anew: the clicked one goes once its click has returned.
    ASSERT_TRUE(card);
    // Carries out the pending deleteLater calls now, as control has not returned to the event loop
    // that would otherwise do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    ASSERT_EQ(pane->cards().size(), 1U);
    // The selection has to survive the redrawing, since the delete button works on the selected
    // file. The card is therefore fetched from the pane again.
    EXPECT_TRUE(pane->cards().front()->property("selected").toBool());
    pane->findChild<QPushButton *>(u"customerDeleteFiles"_s)->click();
}

QStringList fileGone(ClosingMidSave &test)
{
    QStringList missing;
    // Row and object are looked for separately, so a deletion that stopped halfway names the part
    // left behind.
    if (!test.rowsOf(u"attachments"_s, u"id"_s, test.ids.value(0)).isEmpty())
        missing.append(u"the file's row deleted"_s);
    if (test.storesObject(test.ids.value(1)))
        missing.append(u"the file's object deleted"_s);
    return missing;
}

} // namespace

// A new customer's form, its name typed and a file picked before the customer has an id.
QWidget *newCustomerForm(ClosingMidSave &test, QWidget *host)
{
    auto files =
        std::make_shared<AttachmentsBloc>(test.files, test.company, std::nullopt, AttachmentParentType::customer);
    // Waited for, so that the file is among the local ones before the form is built. The size
    // given is the true length: "%PDF-1.4 id" has 11 bytes.
    runTask(files->add(
        AddAttachmentsEvent{{PickedFile{.name = u"documento.pdf"_s, .size = 11, .bytes = QByteArray("%PDF-1.4 id")}}}));
    EXPECT_EQ(files->state().localFiles.size(), 1U);
    auto *page = new CustomerFormScreen(
        std::make_shared<CustomerFormCubit>(test.customers, test.company), std::nullopt, std::nullopt,
        [](const std::optional<CustomerModel> &) {},
        CustomerFormScreen::Files{
            .holder = files, .services = {.companyId = test.company, .thumbnails = std::make_shared<ThumbnailCache>()}},
        host);
    page->nameField()->setText(kNewCustomer);
    return page;
}

void saveCustomer(ClosingMidSave &, QWidget *page)
{
    static_cast<CustomerFormScreen *>(page)->saveButton()->click();
}

QStringList customerWithItsFile(ClosingMidSave &test)
{
    QJsonArray named;
    for (const QJsonValue &row : test.rowsOf(u"customers"_s, u"company_id"_s, test.tenant.companyId)) {
        if (row[u"name"_s].toString() == kNewCustomer)
            named.append(row);
    }
    // No customer found reports "the customer"; two report "the customer stored 2 times".
    QStringList missing = storedOnce(named.size(), u"the customer"_s);
    // The file is looked up only when one customer was found, since it is reached through that
    // customer's id. A file stored twice is reported just like one not stored.
    if (named.size() == 1 &&
        test.rowsOf(u"attachments"_s, u"customer_id"_s, named.first()[u"id"_s].toString()).size() != 1)
        missing.append(u"the file picked for it, once"_s);
    return missing;
}

namespace {

INSTANTIATE_TEST_SUITE_P(Customers, ClosingMidSave,
                         ::testing::Values(SavingPage{"DocumentsPaneWhileTheFileIsDeleted", documentsPane,
                                                      deleteDocument, u"DELETE /rest/v1/attachments"_s, fileGone},
                                           SavingPage{"NewCustomerFormWhileTheCustomerIsWritten", newCustomerForm,
                                                      saveCustomer, u"POST /rest/v1/customers"_s, customerWithItsFile}),
                         rowName);

} // namespace
} // namespace korvan::testing
