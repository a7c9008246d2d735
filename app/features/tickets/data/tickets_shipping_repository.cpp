/*
 * Reads the repair centres of the session's company and records a shipment as a run of separate
 * writes: the document row, its PDF, then the tickets. No transaction spans that run, so
 * createShipmentWithPdf first reads what is stored under the document's id and decides from it
 * what is still to be written. The public coroutines hand any std::exception to
 * raiseFailureWithCause with an Italian prefix of their own, so errors thrown further in need only
 * state their cause.
 */
#include "features/tickets/data/tickets_shipping_repository.h"

#include "core/data/text_filters.h"
#include "features/attachments/data/attachments_repository.h"
#include "features/tickets/models/ticket_enums.h"

#include <supabase/client.h>
#include <supabase/exceptions.h>

#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCentresFailure = u"Errore caricamento laboratori: "_s;
const QString kQuickCentreFailure = u"Errore creazione centro di riparazione rapido: "_s;
const QString kShipmentFailure = u"Errore durante il salvataggio e upload della spedizione con allegato: "_s;
constexpr auto kUniqueViolation = "23505";
// Searched for in the server's message, so it has to stay equal to the constraint's name in the
// database.
constexpr auto kNumberKey = "shipping_documents_company_id_doc_number_key";

bool repairs(const ProviderModel &provider)
{
    return provider.roles.contains(ProviderRole::repairCenter);
}

// The unique number of the company is the one refusal the user can mend by typing another number.
bool isNumberTaken(const supabase::PostgrestException &error)
{
    // The code covers every unique violation, a repeated id included; only the constraint's name
    // in the message or the column in the details narrows it to the number.
    return error.code() == QLatin1String(kUniqueViolation) &&
           (error.message().contains(QLatin1String(kNumberKey)) || error.details().contains(u"doc_number"_s));
}

// Whether the stored row holds what the document says, its files aside.
bool sameDocument(ShippingDocumentModel stored, const ShippingDocumentModel &document)
{
    // The stored row is a by-value copy: giving it the caller's files makes that field equal, so
    // the comparison rests on the others.
    stored.attachments = document.attachments;
    return stored == document;
}

} // namespace

const QString TicketsShippingRepository::kRepairCentreSelect = u"*, provider_locations(*)"_s;
// ShippingDocumentModel reads its files from the key embedded here. Without it attachments would
// stay empty and a retry would take an uploaded PDF for a missing one.
const QString TicketsShippingRepository::kDocumentSelect = u"*, attachments(*)"_s;

// Members are initialised in the order the class declares them, with m_documents last: client and
// companyId are copied for the earlier ones and moved only there. Declaring m_documents sooner
// would leave the others with moved-from arguments.
TicketsShippingRepository::TicketsShippingRepository(std::shared_ptr<supabase::Client> client,
                                                     std::shared_ptr<AttachmentsRepository> attachments,
                                                     CompanyIdSource companyId)
    : m_client(client),
      m_attachments(std::move(attachments)),
      m_providers(client, TableOptions{.table = u"providers"_s, .select = kRepairCentreSelect, .companyId = companyId}),
      m_documents(
          std::move(client),
          TableOptions{.table = u"shipping_documents"_s, .select = kDocumentSelect, .companyId = std::move(companyId)})
{
}

QCoro::Task<std::vector<ProviderModel>> TicketsShippingRepository::fetchRepairCenters()
{
    try {
        std::vector<ProviderModel> providers = co_await m_providers.list(QString(), [](supabase::QueryBuilder query) {
            return reverseAlphabetical(query.eq(u"is_active"_s, true));
        });
        // The query narrows by is_active alone, so the roles are checked here; erase_if keeps the
        // order of the providers that remain.
        std::erase_if(providers, [](const ProviderModel &provider) { return !repairs(provider); });
        co_return providers;
    } catch (const std::exception &error) {
        raiseFailureWithCause(kCentresFailure, error);
    }
}

QCoro::Task<ProviderModel> TicketsShippingRepository::createQuickRepairCenter(QString centreKey,
                                                                              QuickRepairCenter centre)
{
    try {
        const QJsonObject params{{u"centre_key"_s, centreKey},    {u"company_id"_s, m_providers.currentCompanyId()},
                                 {u"name"_s, centre.name},        {u"address"_s, centre.address},
                                 {u"city"_s, centre.city},        {u"zip_code"_s, centre.zipCode},
                                 {u"province"_s, centre.province}};
        const QString function = u"create_repair_center"_s;
        // The answer is a list of rows, of which exactly one is expected: none or several raise
        // the exception below, which this function's own catch then wraps.
        std::vector<ProviderModel> stored = co_await m_providers.rpc(function, params, QString());
        if (stored.size() != 1)
            throw AppException(u"Il server non ha restituito il centro salvato"_s);
        co_return std::move(stored.front());
    } catch (const std::exception &error) {
        raiseFailureWithCause(kQuickCentreFailure, error);
    }
}

QString TicketsShippingRepository::pdfFileName(const QString &docNumber)
{
    // Example: "7/B 3" gives "DDT_7_B_3.pdf"; other characters stay as they are.
    QString name = docNumber;
    name.replace(u'/', u'_').replace(u' ', u'_');
    return u"DDT_"_s + name + u".pdf"_s;
}

QCoro::Task<> TicketsShippingRepository::createShipmentWithPdf(ShippingDocumentModel document, QByteArray pdf)
{
    try {
        // A retry finds the earlier attempt by this id, so nothing is written without one.
        if (!document.id || document.id->isEmpty())
            throw AppException(u"Documento di trasporto senza id"_s);
        const QString documentId = *document.id;
        const QString companyId = m_documents.currentCompanyId();
        const std::optional<ShippingDocumentModel> stored = co_await m_documents.byId(documentId, QString());
        // A row without files means an earlier call stopped before its upload was registered: the
        // row is replaced and the PDF uploaded. No row means an insert; a row with files and the
        // same contents skips both.
        const bool hasPdf = stored && !stored->attachments.isEmpty();
        // The stored PDF is kept only while it is the document about to be printed: one corrected since an
        // earlier attempt (a number, a weight) goes first, so that a failure from here on leaves no PDF that a
        // retry could take for the new one, and the document and its PDF are written anew.
        if (!hasPdf || !sameDocument(*stored, document)) {
            if (hasPdf)
                co_await m_attachments->deleteFiles(
                    Bucket::companyDocuments, AttachmentParentType::shippingDocument,
                    std::vector<AttachmentModel>(stored->attachments.begin(), stored->attachments.end()));
            co_await storeDocument(document, stored.has_value());
            const UploadSource source{.rawBytes = pdf, .rawFileName = pdfFileName(document.docNumber)};
            co_await m_attachments->uploadAndRegisterFile(Bucket::companyDocuments, companyId, documentId,
                                                          AttachmentParentType::shippingDocument, source);
        }
        QVariantList ticketIds;
        for (const QString &id : std::as_const(document.ticketIds))
            ticketIds.append(id);
        const QJsonObject moved{{u"ticket_status"_s, ticketStatusValue(TicketStatus::waitingForReturn)},
                                {u"shipping_document_id"_s, documentId}};
        // Runs on every call that gets this far, even when document and PDF were already in place,
        // since the earlier attempt may have failed right here. Repeating it sets the same two
        // columns to the same values.
        co_await m_client->from(u"tickets"_s)
            .update(moved)
            .eq(u"company_id"_s, companyId)
            .inFilter(u"id"_s, ticketIds)
            .execute();
    } catch (const std::exception &error) {
        raiseFailureWithCause(kShipmentFailure, error);
    }
}

// The reference points into the frame of createShipmentWithPdf, which awaits this task at once; a
// task kept beyond that frame would read a dead document.
QCoro::Task<> TicketsShippingRepository::storeDocument(const ShippingDocumentModel &document, bool overStored)
{
    try {
        if (overStored)
            co_await m_documents.replace(document, QString());
        else
            co_await m_documents.insert(document, QString());
    } catch (const supabase::PostgrestException &error) {
        // Other database errors go on unchanged to the caller's catch, which adds the shipment
        // prefix to them and to the exception below alike.
        if (!isNumberTaken(error))
            throw;
        throw AppException(u"Numero DDT già utilizzato: "_s + document.docNumber);
    }
}

} // namespace korvan
