// The whole phone upload: the desktop asks for a record's link and shows its QR code, a phone (headless
// Chromium) sends files through the public page, and the desktop's dialog counts them as realtime brings them.
#include "core/config/public_address.h"
#include "core/data/app_exception.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/data/attachments_repository.h"
#include "features/attachments/data/upload_link_repository.h"
#include "features/attachments/ui/qr_upload_dialog.h"

#include "phone_page_driver.h"
#include "stack_testing.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>
#include <supabase/storage.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kDriver = testing::cloneSourceFile(u"tests/phone/drive_page.mjs"_s);

// The picture as JPEG with an EXIF block that holds only the orientation mark.
QByteArray withOrientationMark(const QImage &picture, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "JPG");
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif.append(char(orientation >> 8)).append(char(orientation & 0xff)).append(QByteArray(2, '\0'));
    exif.append(QByteArray(4, '\0'));
    QByteArray segment("\xff\xe1", 2);
    const int length = int(exif.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A member of a company with a signed-in client, and the links of that company's records.
class UploadLinksOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_tenant = testing::StackAdmin(m_stack).createTenant(u"phone"_s);
        m_client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        m_links = std::make_unique<UploadLinkRepository>(m_client, PublicAddress(m_stack.baseUrl()));
    }

    // A link is only given for a record that exists.
    QString storedTicket() const
    {
        const QJsonObject ticket{{u"company_id"_s, m_tenant.companyId}};
        return testing::runTask(m_client->from(u"tickets"_s).insert(ticket).select(u"id"_s).single().execute())
            .row()
            ->value(u"id"_s)
            .toString();
    }

    QUrl uploadLink(const QString &ticketId)
    {
        return testing::runTask(m_links->uploadLink(m_tenant.companyId, AttachmentParentType::ticket, ticketId));
    }

    testing::TestTenant m_tenant;
    std::shared_ptr<supabase::Client> m_client;
    std::unique_ptr<UploadLinkRepository> m_links;
};

TEST_F(UploadLinksOnStack, ALinkIsForTheMembersOwnCompanyOnThePublicAddress)
{
    if (noStack())
        return;
    const QString ticketId = storedTicket();
    const QUrl link = uploadLink(ticketId);
    EXPECT_EQ(link.toString(QUrl::RemoveQuery), m_stack.url + u"/upload/ticket/"_s + ticketId);
    EXPECT_EQ(QUrlQuery(link).queryItemValue(u"companyId"_s), m_tenant.companyId);
    EXPECT_FALSE(QUrlQuery(link).queryItemValue(u"token"_s).isEmpty());

    const testing::TestTenant other = testing::StackAdmin(m_stack).createTenant(u"phoneother"_s);
    try {
        (void)testing::runTask(m_links->uploadLink(other.companyId, AttachmentParentType::ticket, ticketId));
        ADD_FAILURE() << "a link for another company was issued";
    } catch (const AppException &refused) {
        // The function's own Italian reason is what the user reads.
        EXPECT_EQ(refused.message(), u"Puoi caricare file solo nelle pratiche della tua azienda."_s);
    }
}

class PhoneUploadOnStack : public UploadLinksOnStack
{
protected:
    void SetUp() override
    {
        UploadLinksOnStack::SetUp();
        if (noStack())
            return;
        m_driver.skipOrFailWhenMissing();
    }

    // Runs the driver while the event loop keeps the desktop side live; true when it passed.
    bool drive(const QJsonObject &task) { return m_driver.run(task).has_value(); }

    testing::PhonePageDriver m_driver{kDriver};
    QTemporaryDir m_files;
};

TEST_F(PhoneUploadOnStack, FilesSentFromThePhonePageRaiseTheDialogsCount)
{
    if (noStack())
        return;
    const QString ticketId = storedTicket();
    const QUrl link = uploadLink(ticketId);
    ASSERT_TRUE(link.isValid());

    // The ticket's files on the desktop, followed by its attachments holder through realtime.
    QWidget window;
    const QString companyId = m_tenant.companyId;
    auto holder = std::make_shared<AttachmentsBloc>(
        std::make_shared<AttachmentsRepository>(m_client, [companyId] { return std::optional<QString>(companyId); }),
        [companyId] { return std::optional<QString>(companyId); }, ticketId, AttachmentParentType::ticket);
    const auto closeHolder = qScopeGuard([&] { holder->close(); });
    ASSERT_TRUE(testing::waitUntil([&] { return holder->isSubscribed(); }));
    QrUploadDialog dialog(link.toString(QUrl::FullyEncoded), u"Carica da telefono"_s, holder, &window);
    dialog.show();
    EXPECT_EQ(dialog.initialCount(), 0);

    // A landscape picture whose mark says it was taken turned a quarter to the right.
    const QString photo = m_files.filePath(u"foto.jpg"_s);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QFile photoFile(photo);
    ASSERT_TRUE(photoFile.open(QIODevice::WriteOnly));
    photoFile.write(withOrientationMark(picture, 6));
    photoFile.close();
    const QString scan = m_files.filePath(u"scan.pdf"_s);
    QFile pdf(scan);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n%%EOF\n");
    pdf.close();

    const QJsonObject task{
        {"mode", "upload"}, {"url", link.toString(QUrl::FullyEncoded)}, {"files", QJsonArray{photo, scan}}};
    ASSERT_TRUE(drive(task));
    // The page answered success once both files were stored; realtime brings them to the desktop after that.
    EXPECT_TRUE(testing::waitUntil([&] { return dialog.received() >= 2; }));
    EXPECT_EQ(dialog.received(), 2);
    EXPECT_EQ(dialog.statusText(), u"2 file ricevuti! (In ascolto...)"_s);

    // The photo was stored upright, without the mark.
    const QJsonArray rows =
        testing::runTask(m_client->from(u"attachments"_s).select().eq(u"ticket_id"_s, ticketId).execute())
            .data.toArray();
    const auto stored = std::find_if(rows.begin(), rows.end(), [](const QJsonValue &row) {
        return row.toObject().value("extension").toString() == u"jpg"_s;
    });
    ASSERT_NE(stored, rows.end());
    QByteArray bytes = testing::runTask(
        m_client->storage().from(u"documents"_s).download(stored->toObject().value("storage_path").toString()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    EXPECT_EQ(reader.size(), QSize(48, 64));
}

TEST_F(PhoneUploadOnStack, ATamperedLinkShowsTheErrorPage)
{
    if (noStack())
        return;
    QUrl link = uploadLink(storedTicket());
    QUrlQuery query(link);
    QString token = query.queryItemValue(u"token"_s);
    ASSERT_FALSE(token.isEmpty());
    token[token.size() - 2] = token[token.size() - 2] == u'x' ? u'y' : u'x';
    query.removeQueryItem(u"token"_s);
    query.addQueryItem(u"token"_s, token);
    link.setQuery(query);
    EXPECT_TRUE(drive(QJsonObject{{"mode", "refused"}, {"url", link.toString(QUrl::FullyEncoded)}}));
}

} // namespace
} // namespace korvan
