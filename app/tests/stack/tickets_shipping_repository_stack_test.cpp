/*
 * Exercises repair centres and the shipment of tickets against a running stack, including repeated
 * calls, partial failures and a second company. The fixture stores two tickets, and document()
 * creates a centre and fills the model that createShipmentWithPdf turns into a document row, a
 * stored PDF and moved tickets. Results are mostly read back through the admin, so a row the
 * signed-in user cannot see would still be counted. Two tests send the client through a loopback
 * proxy that fails one chosen request, then call again with the same document id to show that the
 * work is taken up where it stopped.
 */
#include "features/attachments/data/attachments_repository.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"
#include "features/tickets/data/tickets_shipping_repository.h"

#include "loopback_proxy.h"
#include "tickets_on_stack.h"

#include <QJsonArray>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Ids are drawn by the caller, not the table, so a repeated call can name the same centre or
// document and be recognised as a repeat.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A shop with two open tickets, the shipping repository as its owner, and repair centres of its own.
class TicketsShippingOnStack : public testing::TicketsOnStack
{
protected:
    void SetUp() override
    {
        TicketsOnStack::SetUp();
        if (noStack())
            return;
        // Needs the client and company id from the base SetUp. Tests that go through the proxy
        // replace this repository with one built on the proxied client.
        m_shipping = shippingFor(m_client, m_companyId);
        // Tickets are stored in this order, so m_ticketIds[0] is "Schermo" in the tests that look
        // at a single ticket.
        for (const char *request : {"Schermo", "Batteria"})
            m_ticketIds.append(*stored(draft(QString::fromUtf8(request))).id);
    }

    // One source serves both the attachments and the shipping repository. The company is copied
    // into it and need not be the client's own, which lets a test act for a company the user is
    // not in.
    [[nodiscard]] static std::shared_ptr<TicketsShippingRepository>
    shippingFor(std::shared_ptr<supabase::Client> client, std::optional<QString> company)
    {
        const CompanyIdSource source = [company] { return company; };
        return std::make_shared<TicketsShippingRepository>(
            client, std::make_shared<AttachmentsRepository>(client, source), source);
    }

    // Written by the admin, so the provider may belong to another company or be inactive. It gets
    // one main site, named after it: "Alfa Lab" gives "Alfa Lab sede".
    QString addProvider(const QString &companyId, const QString &name, const QStringList &roles, bool active = true)
    {
        const QString id = m_admin
                               ->insert(u"providers"_s, {{u"company_id"_s, companyId},
                                                         {u"name"_s, name},
                                                         {u"is_active"_s, active},
                                                         {u"roles"_s, QJsonArray::fromStringList(roles)}})
                               .value(u"id"_s)
                               .toString();
        m_admin->insert(u"provider_locations"_s, {{u"provider_id"_s, id},
                                                  {u"company_id"_s, companyId},
                                                  {u"name"_s, name + u" sede"_s},
                                                  {u"address"_s, u"Via 1"_s},
                                                  {u"is_main"_s, true}});
        return id;
    }

    // A document to our first centre's site for the two tickets, under the given number.
    ShippingDocumentModel document(const QString &number)
    {
        // Each call makes a new centre under a fresh id, through whatever m_shipping is at that
        // moment, so a test has to swap the repository before calling this if the request should
        // pass its proxy.
        const ProviderModel centre = testing::runTask(
            m_shipping->createQuickRepairCenter(newId(), {.address = u"Via Roma 15"_s, .name = u"Lab"_s}));
        ShippingDocumentModel doc;
        // The id is fixed here once. Passing the same model again means the same shipment; a copy
        // with a new id means another one.
        doc.id = newId();
        doc.companyId = m_tenant.companyId;
        doc.ticketIds = m_ticketIds;
        doc.providerId = *centre.id;
        doc.destinationLocationId = *centre.locations->front().id;
        doc.docNumber = number;
        doc.docDate = QDateTime(QDate(2025, 12, 1), QTime(9, 30));
        return doc;
    }

    [[nodiscard]] QJsonArray rowsOf(const QString &table, const QString &column, const QString &value) const
    {
        return m_admin->select(table, column, value);
    }

    std::shared_ptr<TicketsShippingRepository> m_shipping;
    QStringList m_ticketIds;
};

TEST_F(TicketsShippingOnStack, RepairCentresAreTheCompanysActiveRepairersFromZToA)
{
    addProvider(m_tenant.companyId, u"Alfa Lab"_s, {u"repairCenter"_s});
    // A centre with several roles still counts, as long as repairCenter is among them.
    addProvider(m_tenant.companyId, u"Zeta Lab"_s, {u"supplier"_s, u"repairCenter"_s});
    addProvider(m_tenant.companyId, u"Solo Fornitore"_s, {u"supplier"_s});
    addProvider(m_tenant.companyId, u"Chiuso"_s, {u"repairCenter"_s}, false);
    // Of the five providers, one lacks the role, one is inactive and one belongs to this other
    // company, which leaves two.
    const testing::TestTenant other = m_admin->createTenant(u"shipping-centres"_s);
    addProvider(other.companyId, u"Altrui"_s, {u"repairCenter"_s});

    const std::vector<ProviderModel> centres = testing::runTask(m_shipping->fetchRepairCenters());
    ASSERT_EQ(centres.size(), 2U);
    // Alfa was written before Zeta, so a list in order of insertion would fail here.
    EXPECT_EQ(centres[0].name, u"Zeta Lab"_s);
    EXPECT_EQ(centres[1].name, u"Alfa Lab"_s);
    EXPECT_EQ(centres[0].locations->size(), 1);
}

TEST_F(TicketsShippingOnStack, AQuickCentreIsStoredWithItsOneMainSiteAndTheSameIdNeverMakesASecond)
{
    const QString id = newId();
    const QuickRepairCenter typed{.address = u"Via Roma 15"_s,
                                  .city = u"Milano"_s,
                                  .name = u"Lab Centrale"_s,
                                  .province = u"MI"_s,
                                  .zipCode = u"20100"_s};
    const ProviderModel made = testing::runTask(m_shipping->createQuickRepairCenter(id, typed));
    ASSERT_TRUE(made.id.has_value());
    EXPECT_EQ(made.roles, QList{ProviderRole::repairCenter});
    EXPECT_EQ(made.companyId, m_tenant.companyId);
    ASSERT_EQ(made.locations->size(), 1);
    const ProviderLocationModel &site = made.locations->front();
    // The site's name was not typed; it is given when the quick centre is made.
    EXPECT_EQ(site.name, u"Sede Principale"_s);
    EXPECT_TRUE(site.isMain);
    EXPECT_EQ(site.address, u"Via Roma 15"_s);
    EXPECT_EQ(site.province, u"MI"_s);

    // The whole model is compared, so the repeat has to return the centre already stored, with the
    // same site and ids.
    const ProviderModel again = testing::runTask(m_shipping->createQuickRepairCenter(id, typed));
    EXPECT_EQ(again, made);
    // Counts by company, not by id, so a second centre made under another id would show up as
    // well.
    EXPECT_EQ(rowsOf(u"providers"_s, u"company_id"_s, m_tenant.companyId).size(), 1);
    EXPECT_EQ(rowsOf(u"provider_locations"_s, u"provider_id"_s, *made.id).size(), 1);
}

TEST_F(TicketsShippingOnStack, ASiteRefusedAfterItsCentreWasWrittenLeavesNeitherCentreNorSite)
{
    const QString id = newId();
    // A site without address is refused by its table only once the centre's row is already written.
    const QJsonObject params{{u"centre_key"_s, id},
                             {u"company_id"_s, m_tenant.companyId},
                             {u"name"_s, u"Lab"_s},
                             {u"address"_s, QJsonValue::Null}};
    // Calls the database function directly to get the null address through. The function runs in
    // one transaction, so the refused site takes the centre's row back with it.
    EXPECT_ANY_THROW(testing::runTask(m_client->rpc(u"create_repair_center"_s, params).execute()));
    EXPECT_TRUE(rowsOf(u"providers"_s, u"company_id"_s, m_tenant.companyId).isEmpty());
    EXPECT_TRUE(rowsOf(u"provider_locations"_s, u"company_id"_s, m_tenant.companyId).isEmpty());

    // The client is still signed in as our shop while the repository claims another company, so
    // the refusal has to come from the backend's view of the user.
    const auto foreign = shippingFor(m_client, u"00000000-0000-0000-0000-000000000000"_s);
    try {
        testing::runTask(foreign->createQuickRepairCenter(id, {.address = u"Via 1"_s, .name = u"X"_s}));
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test too.
        ADD_FAILURE() << "a centre was made in a company not ours";
    } catch (const AppException &error) {
        EXPECT_TRUE(error.message().startsWith(u"Errore creazione centro di riparazione rapido: "_s));
    }
}

TEST_F(TicketsShippingOnStack, AShipmentStoresTheDocumentOnePdfAndMovesTheTicketsSilently)
{
    const ShippingDocumentModel doc = document(u"DDT 12/2025"_s);
    // Taken after the tickets and the centre are stored, and after pending events are processed,
    // so late signals from the setup are not counted against the shipment.
    const qsizetype changesBefore = changesSoFar();
    testing::runTask(m_shipping->createShipmentWithPdf(doc, "%PDF-1.4 fake"));

    const QJsonArray documents = rowsOf(u"shipping_documents"_s, u"id"_s, *doc.id);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents[0][u"doc_number"_s].toString(), u"DDT 12/2025"_s);
    const QJsonArray files = rowsOf(u"attachments"_s, u"shipping_document_id"_s, *doc.id);
    ASSERT_EQ(files.size(), 1);
    const QString path = files[0][u"storage_path"_s].toString();
    const QString folder = m_tenant.companyId + u"/shippingDocument/"_s + *doc.id + u'/';
    EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
    // The name is digits, "_DDT_" and the number with space and slash turned into underscores:
    // "DDT 12/2025" ends as "_DDT_DDT_12_2025.pdf". A slash left in place would add a folder to
    // the path.
    EXPECT_TRUE(QRegularExpression(u"^\\d+_DDT_DDT_12_2025\\.pdf$"_s).match(path.mid(folder.size())).hasMatch())
        << path.toStdString();
    for (const QString &ticket : std::as_const(m_ticketIds)) {
        const QJsonObject row = rowsOf(u"tickets"_s, u"id"_s, ticket)[0].toObject();
        EXPECT_EQ(row[u"ticket_status"_s].toString(), u"waiting_for_return"_s);
        EXPECT_EQ(row[u"shipping_document_id"_s].toString(), *doc.id);
    }
    // The bytes are fetched as the signed-in owner, which shows that the stored path can also be
    // read by the user and not just by the admin.
    AttachmentsRepository files2(m_client, [this] { return m_companyId; });
    EXPECT_EQ(testing::runTask(files2.downloadAttachmentBytes(path, Bucket::companyDocuments)), "%PDF-1.4 fake");
    // The spy listens to the ticket repository, so an equal count means the shipment moved the
    // tickets without raising that repository's change signal.
    EXPECT_EQ(changesSoFar(), changesBefore);
}

TEST_F(TicketsShippingOnStack, AnUploadFailingOnceIsResumedWithOneDocumentOnePdfAndOneNumber)
{
    testing::LoopbackProxy relay(m_stack.baseUrl());
    int uploads = 0;
    relay.setRules([&](const QString &method, const QString &path) {
        testing::LoopbackProxy::Rule rule;
        // The counter is reached only for uploads, as the conditions before it stop the
        // evaluation. It goes from 0 to 1 on the failed upload, and later ones pass but are still
        // counted.
        if (method == u"POST"_s && path.startsWith(u"/storage/v1/object/company_documents"_s) && uploads++ == 0)
            rule.failWithStatus = 503;
        return rule;
    });
    const auto client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, relay.url());
    // From here on the shipping repository talks through the proxy; the fixture's own client and
    // the admin still go directly.
    m_shipping = shippingFor(client, m_companyId);
    ShippingDocumentModel doc = document(QString());
    auto sequences = std::make_shared<DocumentSequenceRepository>(client, [this] { return m_companyId; });
    // The number is drawn once and kept in the model, so the second attempt carries the same one
    // instead of taking another from the sequence.
    doc.docNumber = testing::runTask(sequences->getNextDocumentNumber(u"tickets_shipping"_s));

    EXPECT_THROW(testing::runTask(m_shipping->createShipmentWithPdf(doc, "%PDF first")), AppException);
    // The document row is written before the upload and stays when the upload fails; the next call
    // finds it by its id.
    EXPECT_EQ(rowsOf(u"shipping_documents"_s, u"id"_s, *doc.id).size(), 1);
    testing::runTask(m_shipping->createShipmentWithPdf(doc, "%PDF again"));

    EXPECT_EQ(rowsOf(u"shipping_documents"_s, u"company_id"_s, m_tenant.companyId).size(), 1);
    EXPECT_EQ(rowsOf(u"attachments"_s, u"shipping_document_id"_s, *doc.id).size(), 1);
    // Two attempts in all: the one answered with 503 and the one that went through.
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(rowsOf(u"tickets"_s, u"id"_s, m_ticketIds[0])[0][u"ticket_status"_s].toString(), u"waiting_for_return"_s);
    // Only one number was drawn: the next one follows it directly.
    const QString next = testing::runTask(sequences->getNextDocumentNumber(u"tickets_shipping"_s));
    EXPECT_NE(next, doc.docNumber);
    // Both requests are the test's own, one before the shipment and one just now, so neither
    // attempt at the shipment drew a number itself.
    EXPECT_EQ(relay.requests().filter(u"/rpc/get_next"_s).size(), 2);

    // A later call for the finished shipment uploads nothing more.
    testing::runTask(m_shipping->createShipmentWithPdf(doc, "%PDF third"));
    EXPECT_EQ(uploads, 2);
}

TEST_F(TicketsShippingOnStack, AShipmentConfirmedAgainAfterItsPdfWasStoredStoresWhatItPrints)
{
    testing::LoopbackProxy relay(m_stack.baseUrl());
    int uploads = 0;
    bool ticketsRefused = false;
    // The tickets' move fails once, after the document and its PDF are stored.
    relay.setRules([&](const QString &method, const QString &path) {
        testing::LoopbackProxy::Rule rule;
        if (method == u"POST"_s && path.startsWith(u"/storage/v1/object/company_documents"_s))
            ++uploads;
        // std::exchange returns the old flag and sets it: false at the first ticket PATCH, which
        // fails, and true from then on, which passes. It is evaluated only for that request, so
        // others do not use up the failure.
        if (method == u"PATCH"_s && path.startsWith(u"/rest/v1/tickets"_s) && !std::exchange(ticketsRefused, true))
            rule.failWithStatus = 503;
        return rule;
    });
    const auto client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, relay.url());
    m_shipping = shippingFor(client, m_companyId);
    AttachmentsRepository files(client, [this] { return m_companyId; });

    struct Case
    {
        const char *name;
        std::function<void(ShippingDocumentModel &)> correction;
        // Uploads over both calls together: 1 when the stored PDF is kept, 2 when the correction
        // makes it out of date.
        int uploads;
    };
    const Case cases[] = {
        {"confirmed again as it was", [](ShippingDocumentModel &) {}, 1},
        {"another number", [](ShippingDocumentModel &doc) { doc.docNumber += u" bis"_s; }, 2},
        {"another outward appearance", [](ShippingDocumentModel &doc) { doc.notes = u"Busta imbottita"_s; }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counter and flag are shared with the proxy's rule, so each case has to reset them to get
        // its own single failure.
        uploads = 0;
        ticketsRefused = false;
        // The index of the case gives the numbers "DDT 20/2025", "DDT 21/2025" and "DDT 22/2025".
        // The cases share one company, where a number already used would be refused.
        ShippingDocumentModel doc = document(u"DDT %1/2025"_s.arg(&c - cases + 20));
        const QByteArray first = "%PDF " + doc.docNumber.toUtf8();
        EXPECT_THROW(testing::runTask(m_shipping->createShipmentWithPdf(doc, first)), AppException);
        // Changes the model after the failed call but keeps its id, as when a user corrects the
        // form and confirms again.
        c.correction(doc);
        // A space follows the number even without notes, so the bytes differ from the first print
        // in the unchanged case too. The download below can therefore tell which of the two was
        // kept.
        const QByteArray printed = "%PDF " + doc.docNumber.toUtf8() + ' ' + doc.notes.value_or(QString()).toUtf8();
        testing::runTask(m_shipping->createShipmentWithPdf(doc, printed));

        const QJsonObject row = rowsOf(u"shipping_documents"_s, u"id"_s, *doc.id)[0].toObject();
        EXPECT_EQ(row[u"doc_number"_s].toString(), doc.docNumber);
        // A null column reads as an empty string, so absent notes compare equal on both sides.
        EXPECT_EQ(row[u"notes"_s].toString(), doc.notes.value_or(QString()));
        const QJsonArray pdfs = rowsOf(u"attachments"_s, u"shipping_document_id"_s, *doc.id);
        // One row even after two uploads: the new PDF takes the place of the old one instead of
        // joining it.
        ASSERT_EQ(pdfs.size(), 1);
        const QString path = pdfs[0][u"storage_path"_s].toString();
        // With "DDT 21/2025 bis" the file has to carry the corrected number, not the one from the
        // first attempt.
        EXPECT_TRUE(path.endsWith(TicketsShippingRepository::pdfFileName(doc.docNumber))) << path.toStdString();
        EXPECT_EQ(testing::runTask(files.downloadAttachmentBytes(path, Bucket::companyDocuments)),
                  c.uploads == 1 ? first : printed);
        EXPECT_EQ(uploads, c.uploads);
        EXPECT_EQ(rowsOf(u"tickets"_s, u"id"_s, m_ticketIds[0])[0][u"shipping_document_id"_s].toString(), *doc.id);
    }
}

TEST_F(TicketsShippingOnStack, ANumberAlreadyUsedIsRefusedByNameAndNothingIsWritten)
{
    const ShippingDocumentModel first = document(u"DDT 5/2025"_s);
    testing::runTask(m_shipping->createShipmentWithPdf(first, "%PDF"));
    // Same tickets, centre and number as the first; with a new id it counts as another shipment,
    // not as a resumed one.
    ShippingDocumentModel second = first;
    second.id = newId();
    try {
        testing::runTask(m_shipping->createShipmentWithPdf(second, "%PDF"));
        ADD_FAILURE() << "a used number was accepted";
    } catch (const AppException &error) {
        EXPECT_TRUE(error.message().contains(u"Numero DDT già utilizzato: DDT 5/2025"_s))
            << error.message().toStdString();
    }
    // Looked up by the second id, because the first shipment's own row and PDF rightly stay.
    EXPECT_TRUE(rowsOf(u"shipping_documents"_s, u"id"_s, *second.id).isEmpty());
    EXPECT_TRUE(rowsOf(u"attachments"_s, u"shipping_document_id"_s, *second.id).isEmpty());
}

TEST_F(TicketsShippingOnStack, AnotherCompanyReachesNoCentreDocumentPdfOrTicketOfOurs)
{
    const ShippingDocumentModel doc = document(u"DDT 1/2025"_s);
    testing::runTask(m_shipping->createShipmentWithPdf(doc, "%PDF ours"));
    const QString path = rowsOf(u"attachments"_s, u"shipping_document_id"_s, *doc.id)[0][u"storage_path"_s].toString();

    const testing::TestTenant theirs = m_admin->createTenant(u"shipping-theirs"_s);
    const auto theirClient = testing::signedInClient(m_stack, theirs.user.email, theirs.user.password);
    const auto theirShipping = shippingFor(theirClient, theirs.companyId);
    // They have no centre yet, so one in this list would have to be ours.
    EXPECT_TRUE(testing::runTask(theirShipping->fetchRepairCenters()).empty());
    const supabase::QueryResult documents =
        testing::runTask(theirClient->from(u"shipping_documents"_s).select(u"id"_s).execute());
    EXPECT_TRUE(documents.data.toArray().isEmpty());
    AttachmentsRepository theirFiles(theirClient, [&] { return std::optional(theirs.companyId); });
    // Even knowing the exact path, their client cannot fetch the file.
    EXPECT_ANY_THROW(testing::runTask(theirFiles.downloadAttachmentBytes(path, Bucket::companyDocuments)));

    // Their own document naming our tickets is refused, and an update by our ids moves nothing.
    const ProviderModel theirCentre =
        testing::runTask(theirShipping->createQuickRepairCenter(newId(), {.address = u"Via 9"_s, .name = u"Loro"_s}));
    ShippingDocumentModel theirDoc = doc;
    theirDoc.id = newId();
    theirDoc.companyId = theirs.companyId;
    // Centre and site are replaced by their own, so the refusal is not owed to a centre they
    // cannot see; the ticket ids are still ours.
    theirDoc.providerId = *theirCentre.id;
    theirDoc.destinationLocationId = *theirCentre.locations->front().id;
    EXPECT_THROW(testing::runTask(theirShipping->createShipmentWithPdf(theirDoc, "%PDF")), AppException);
    // The refused shipment leaves no document behind, unlike a failed upload, which keeps it for
    // the next attempt.
    EXPECT_TRUE(rowsOf(u"shipping_documents"_s, u"id"_s, *theirDoc.id).isEmpty());
    // An update whose filter meets no visible row succeeds without changing anything, so the proof
    // is the ticket's status read by the admin afterwards.
    testing::runTask(theirClient->from(u"tickets"_s)
                         .update(QJsonObject{{u"ticket_status"_s, u"closed"_s}})
                         .inFilter(u"id"_s, {m_ticketIds[0]})
                         .execute());
    EXPECT_EQ(rowsOf(u"tickets"_s, u"id"_s, m_ticketIds[0])[0][u"ticket_status"_s].toString(), u"waiting_for_return"_s);
}

} // namespace
} // namespace korvan
