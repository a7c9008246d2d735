#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/tickets/models/shipping_document_model.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

class AttachmentsRepository;

// The five texts of a repair centre made on the spot; its one site is its main one.
struct QuickRepairCenter
{
    QString address;
    QString city;
    QString name;
    QString province;
    QString zipCode;

    bool operator==(const QuickRepairCenter &) const = default;
};

// The repair centres tickets are shipped to, and the shipment itself: its transport document, the
// document's PDF and the tickets moved to "waiting for return". The shipment's ticket writes go around the
// ticket repository and announce nothing: the list reloads itself when the shipping sheet closes.
// The company is asked of the session at every call. Virtual so that holder tests can answer by hand.
class TicketsShippingRepository : public CoroutineOwner
{
public:
    TicketsShippingRepository(std::shared_ptr<supabase::Client> client,
                              std::shared_ptr<AttachmentsRepository> attachments, CompanyIdSource companyId);
    virtual ~TicketsShippingRepository() = default;

    // The company's active providers that repair, with their sites, by name from Z to A.
    [[nodiscard]] virtual QCoro::Task<std::vector<ProviderModel>> fetchRepairCenters();

    // The centre and its site "Sede Principale" stored together or not at all. The caller makes the centre's
    // key: the same key sent again answers the centre already stored, never a second one.
    [[nodiscard]] virtual QCoro::Task<ProviderModel> createQuickRepairCenter(QString centreKey,
                                                                             QuickRepairCenter centre);

    // Stores the document under its id (made by the caller), its PDF and the tickets' new status, going
    // on from the first step a previous call did not finish: a document stored as given keeps its PDF,
    // which is not uploaded twice; one the user corrected since has its row and its PDF replaced, so what is
    // stored is always what is printed. A number another document of the company holds is refused before
    // the document is written.
    [[nodiscard]] virtual QCoro::Task<> createShipmentWithPdf(ShippingDocumentModel document, QByteArray pdf);

    // "DDT_" and the number with its slashes and blanks as underscores, ".pdf".
    [[nodiscard]] static QString pdfFileName(const QString &docNumber);

    // Centres come with their sites, documents with their files.
    static const QString kRepairCentreSelect;
    static const QString kDocumentSelect;

private:
    [[nodiscard]] QCoro::Task<> storeDocument(const ShippingDocumentModel &document, bool overStored);

    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<AttachmentsRepository> m_attachments;
    TableRepository<ProviderModel> m_providers;
    TableRepository<ShippingDocumentModel> m_documents;
};

} // namespace korvan
