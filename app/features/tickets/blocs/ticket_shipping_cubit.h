#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/form_cubit.h"
#include "core/blocs/unit_value.h"
#include "core/time/clock.h"
#include "features/company/models/company_model.h"
#include "features/tickets/blocs/ticket_shipping_state.h"
#include "features/tickets/data/tickets_shipping_repository.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvan {

class TicketShippingPdfService;
struct DdtContent;

// Where a stored transport document is handed for printing, under the document name. A cancelled print
// is no failure; a printer that refuses the pages throws.
class DdtPrinter
{
public:
    virtual ~DdtPrinter() = default;
    virtual void print(const DdtContent &content, const QString &documentName) = 0;
};

// What the shipping holder needs besides its repository; the company and the numbering are asked at each use.
struct TicketShippingSources
{
    std::shared_ptr<TicketsShippingRepository> shipping;
    // The next number of a kind of document, drawn from the company's numbering.
    std::function<QCoro::Task<QString>(QString docType)> nextNumber;
    std::function<std::optional<CompanyModel>()> company;
    std::shared_ptr<const TicketShippingPdfService> pdf;
    std::shared_ptr<DdtPrinter> printer;
    // A new id for a row the program names itself.
    std::function<QString()> newId;
    // Dates a new document.
    std::shared_ptr<Clock> clock = Clock::system();
    // The tickets a stored shipment moved: the list drops its selection and reads itself again.
    std::function<void(QStringList ticketIds)> shipped;
    // Says what became of a shipment whose sheet closed before it ended, in a notice that outlives the sheet
    // (in red for a failure).
    std::function<void(QString text, bool failure)> tell;
};

template<>
inline constexpr bool kUnitValue<TicketShippingSources> = true;

// Prepares the shipment of tickets to a repair lab: the repair centre and its site, the document's data and
// number, then the DDT laid out, stored with the tickets moved, the list told, and printed. That unit runs to
// its end also when the sheet closes meanwhile. A confirmation after a failure goes on with the same document:
// its number and id are kept, so nothing is stored or drawn twice.
class TicketShippingCubit final : public Cubit<TicketShippingState>
{
    Q_OBJECT
public:
    TicketShippingCubit(TicketShippingSources services, std::vector<TicketModel> tickets, QObject *parent = nullptr);

    static inline const QString kNumberKind = QStringLiteral("tickets_shipping");

    QCoro::Task<> loadRepairCenters();
    void selectProvider(const QString &providerId);
    void selectLocation(const QString &locationId);

    template<typename Field>
    void set(Field ShippingDocumentModel::*member, std::type_identity_t<Field> value)
    {
        m_document.set(member, std::move(value));
    }
    void toggleAutoNumber(bool value);
    QCoro::Task<> createQuickProvider(QuickRepairCenter centre);
    QCoro::Task<> confirmShipment();

    // The document the text fields are bound to; every change to it shows in the state at once.
    [[nodiscard]] FormCubit<ShippingDocumentModel> &document() { return m_document; }

private:
    void fail(const QString &message, bool autoNumberOff = false);
    void emitStatus(TicketShippingStatus status);

    TicketShippingSources m_sources;
    // Stored by confirmShipment, with its number drawn and its DDT printed: the form holder only takes edits.
    FormCubit<ShippingDocumentModel> m_document;
    // The id the document is stored under, made at the first confirmation and kept for every retry.
    QString m_documentId;
    // A repair centre whose creation failed: the same texts sent again reuse its id.
    std::optional<std::pair<QuickRepairCenter, QString>> m_pendingCentre;
};

} // namespace korvan
