#include "features/attachments/attachments.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/ui/customer_form_dialog.h"

#include "closing_mid_save.h"
#include "encoded_images.h"

#include <QDialog>
#include <QPushButton>
#include <QToolButton>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// The customer's edit dialog deletes itself once its save closes it. Closed while a question of the photo viewer
// within it waits, it must not be freed inside that question's loop: the viewer reads itself again once its
// question returns.

const QString kRenamed = u"Carla Blu Rossi"_s;

// A stored customer with a photo, in the edit dialog the register opens, a new name typed; the photo open in the
// viewer over it.
QWidget *editDialog(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"carla blu"_s);
    runTask(test.files->uploadAndRegisterFile(
        bucketOf(AttachmentParentType::customer), test.tenant.companyId, *test.customer.id,
        AttachmentParentType::customer,
        UploadSource{.rawBytes = encodedImage({64, 48}, Qt::blue), .rawFileName = u"foto.png"_s}));
    const std::vector<AttachmentModel> stored =
        runTask(test.files->getFiles(*test.customer.id, AttachmentParentType::customer));
    EXPECT_EQ(stored.size(), 1U);
    test.ids = {stored.front().id.value_or(QString()), stored.front().name};
    auto files =
        std::make_shared<AttachmentsBloc>(test.files, test.company, test.customer.id, AttachmentParentType::customer);
    EXPECT_TRUE(waitUntil([&files] { return files->state().allFiles().size() == 1; }));
    const AttachmentServices services{
        .download = [repository = test.files](
                        QString path, Bucket bucket) { return repository->downloadAttachmentBytes(path, bucket); },
        .companyId = test.company,
        .thumbnails = std::make_shared<ThumbnailCache>(),
    };
    openCustomerFormDialog(host, std::make_shared<CustomerFormCubit>(test.customers, test.company, test.customer),
                           test.customer, {.holder = files, .services = services}, {});
    auto *dialog = host->findChild<QDialog *>(u"customerFormDialog"_s);
    if (!dialog)
        return nullptr;
    auto *form = dialog->findChild<CustomerFormScreen *>();
    form->nameField()->setText(kRenamed);
    form->filesCard()->openFile(0);
    EXPECT_NE(dialog->findChild<AttachmentViewerScreen *>(), nullptr) << "the photo did not open";
    return dialog;
}

// "AGGIORNA", as the dialog's button.
void update(ClosingMidSave &, QWidget *page)
{
    page->findChild<CustomerFormScreen *>()->saveButton()->click();
}

// The viewer's button whose question waits while the save answers.
std::function<void(ClosingMidSave &, QWidget *)> askedByTheViewer(const QString &button)
{
    return [button](ClosingMidSave &test, QWidget *page) {
        QToolButton *asks = page->findChild<AttachmentViewerScreen *>()->button(button);
        test.letTheSaveEndUnder([asks] { asks->click(); });
    };
}

// The new name stored; the photo, whose question was answered with nothing, kept as it was.
QStringList renamedWithItsPhoto(ClosingMidSave &test)
{
    QStringList missing;
    if (test.stored<CustomerModel>(u"customers"_s, *test.customer.id).name != kRenamed)
        missing.append(u"the customer's new name"_s);
    const QJsonArray photo = test.rowsOf(u"attachments"_s, u"id"_s, test.ids.value(0));
    if (photo.size() != 1 || readRecord<AttachmentModel>(photo.first().toObject()).name != test.ids.value(1))
        missing.append(u"the photo as it was"_s);
    return missing;
}

INSTANTIATE_TEST_SUITE_P(CustomerEditDialog, ClosingMidSave,
                         ::testing::Values(SavingPage{.name = "EditDialogWhileItsViewerAsksToDelete",
                                                      .open = editDialog,
                                                      .save = update,
                                                      .closesDuring = u"PATCH /rest/v1/customers"_s,
                                                      .missing = renamedWithItsPhoto,
                                                      .closesUnderAQuestion = askedByTheViewer(u"viewerDelete"_s)},
                                           SavingPage{.name = "EditDialogWhileItsViewerAsksForAName",
                                                      .open = editDialog,
                                                      .save = update,
                                                      .closesDuring = u"PATCH /rest/v1/customers"_s,
                                                      .missing = renamedWithItsPhoto,
                                                      .closesUnderAQuestion = askedByTheViewer(u"viewerRename"_s)}),
                         rowName);

} // namespace
} // namespace korvan::testing
