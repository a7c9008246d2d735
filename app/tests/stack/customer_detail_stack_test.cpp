/*
 * Drives the customer detail page through its own buttons and file list, with the attachments kept
 * on a real stack. The fixture builds the page over an attachments bloc and replaces the file
 * picker and the phone link with functions the test controls. Uploads and link requests finish
 * later than the click that starts them, so the tests wait for a visible effect before they check
 * further. One test follows a file from upload through selection to the QR dialog, the other a
 * link that is refused.
 */
#include "core/data/app_exception.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/qr_upload_dialog.h"
#include "features/customers/ui/customer_detail_screen.h"

#include "attachments_on_stack.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// The customer detail page over the customer's real files.
class CustomerDetailOnStack : public AttachmentsOnStack
{
protected:
    // The page is a child of m_host, which deletes it, so the returned pointer must not be deleted
    // by the test. The picker and company functions read the fixture's members at the time of the
    // call.
    CustomerDetailScreen *screen(const CustomerModel &customer, std::function<QCoro::Task<QUrl>()> link)
    {
        m_bloc = std::make_shared<AttachmentsBloc>(m_files, [this] { return m_companyId; }, customer.id,
                                                   AttachmentParentType::customer);
        CustomerDetailScreen::Services services{
            .files = m_bloc,
            .uploadLink = std::move(link),
            .pickFile = [this](QWidget *) -> std::optional<QString> { return m_picked; },
            .companyId = [this] { return m_companyId; },
        };
        return new CustomerDetailScreen(customer, std::move(services), [] {}, &m_host);
    }

    QWidget m_host;
    std::shared_ptr<AttachmentsBloc> m_bloc;
    // The picker's answer, read when the upload button is clicked; set it before the click, even
    // if the page already exists.
    std::optional<QString> m_picked;
};

QCoro::Task<QUrl> phoneLink()
{
    co_return QUrl(u"https://korvan.example/upload/customer/1?token=t"_s);
}

// The co_return after the throw is never reached, but it makes this function a coroutine. The
// exception is therefore kept in the task and reaches whoever awaits it, instead of escaping from
// the call itself.
QCoro::Task<QUrl> refusedLink()
{
    throw AppException(u"Link non disponibile"_s);
    co_return QUrl();
}

TEST_F(CustomerDetailOnStack, ShowsContactsUploadsSelectsAndOffersThePhoneUploadCode)
{
    KORVAN_USE_STACK(m_stack);
    // Address and notes are left out so that the page has to show its placeholder texts.
    const CustomerModel customer{.id = newCustomer(), .name = u"Rossi & Figli"_s, .doNotDisturb = true,
                                 .companyId = m_mine.companyId};
    CustomerDetailScreen *page = screen(customer, &phoneLink);
    EXPECT_FALSE(page->privacyBox()->isHidden());
    EXPECT_EQ(page->privacyBox()->text(), u"PRIVACY: Non disturbare"_s);
    const auto texts = [page] {
        QStringList all;
        for (QLabel *label : page->findChildren<QLabel *>())
            all << label->text();
        return all;
    };
    EXPECT_TRUE(texts().contains(u"Non fornita"_s));
    EXPECT_TRUE(texts().contains(u"Nessun appunto"_s));
    EXPECT_FALSE(page->deleteButton()->isEnabled());

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("%PDF-1.4 scan");
    // Without the flush the bytes could still sit in Qt's buffer when the upload reads the file by
    // its name.
    file.flush();
    m_picked = file.fileName();
    page->uploadButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->fileList()->count() == 1; }));
    // Emitting the signal stands in for a mouse click. The first one selects the file and enables
    // delete, the second one on the same row clears the selection again.
    page->fileList()->itemClicked(page->fileList()->item(0));
    ASSERT_TRUE(waitUntil([page] { return page->deleteButton()->isEnabled(); }));
    page->fileList()->itemClicked(page->fileList()->item(0));
    ASSERT_TRUE(waitUntil([page] { return !page->deleteButton()->isEnabled(); }));

    page->qrButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->qrDialog() != nullptr; }));
    EXPECT_EQ(page->qrDialog()->windowTitle(), u"Scatta per Rossi & Figli"_s);
    // The dialog starts from the one file uploaded above.
    EXPECT_EQ(page->qrDialog()->initialCount(), 1);
}

TEST_F(CustomerDetailOnStack, ARefusedPhoneLinkIsToldAndOpensNothing)
{
    KORVAN_USE_STACK(m_stack);
    const CustomerModel customer{.id = newCustomer(), .name = u"Anna"_s, .email = u"a@b.it"_s,
                                 .companyId = m_mine.companyId};
    CustomerDetailScreen *page = screen(customer, &refusedLink);
    EXPECT_TRUE(page->privacyBox()->isHidden());
    page->qrButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->qrButton()->isEnabled(); }));
    EXPECT_EQ(page->qrDialog(), nullptr);
    bool told = false;
    // The page is never shown, so isVisible() would be false for each label. isVisibleTo(page)
    // asks whether the label would appear along with the page.
    for (QLabel *label : page->findChildren<QLabel *>())
        told = told || (label->isVisibleTo(page) && label->text().contains(u"Link non disponibile"_s));
    EXPECT_TRUE(told);
}

} // namespace
} // namespace korvan::testing
