#include "features/tickets/blocs/ticket_shipping_cubit.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"

#include <QDateTime>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kChooseDestination = u"Seleziona laboratorio e sede."_s;
const QString kTypeNumber = u"Inserisci il numero DDT."_s;
const QString kNoCompany = u"Nessuna azienda nella sessione"_s;

ShippingDocumentModel firstDocument(const std::optional<CompanyModel> &company, const std::vector<TicketModel> &tickets,
                                    const Clock &clock)
{
    ShippingDocumentModel document;
    document.companyId = company && company->id ? *company->id : QString();
    for (const TicketModel &ticket : tickets)
        document.ticketIds.append(ticket.id.value_or(QString()));
    document.docDate = clock.now();
    return document;
}

} // namespace

TicketShippingCubit::TicketShippingCubit(TicketShippingSources services, std::vector<TicketModel> tickets,
                                         QObject *parent)
    : Cubit(TicketShippingState{.document = firstDocument(services.company(), tickets, *services.clock),
                                .tickets = tickets},
            parent),
      m_sources(std::move(services)),
      m_document(state().document)
{
    QObject::connect(&m_document, &StateHolder::changed, this, [this] {
        TicketShippingState next = state();
        next.document = m_document.state().value;
        emitState(std::move(next));
    });
}

void TicketShippingCubit::emitStatus(TicketShippingStatus status)
{
    TicketShippingState next = state();
    next.status = status;
    emitState(std::move(next));
}

void TicketShippingCubit::fail(const QString &message, bool autoNumberOff)
{
    TicketShippingState next = state();
    next.status = TicketShippingStatus::failure;
    next.errorMessage = message;
    if (autoNumberOff)
        next.isAutoNumber = false;
    emitState(std::move(next));
}

QCoro::Task<> TicketShippingCubit::loadRepairCenters()
{
    emitStatus(TicketShippingStatus::loading);
    try {
        std::vector<ProviderModel> centres = co_await m_sources.shipping->fetchRepairCenters();
        TicketShippingState next = state();
        next.status = TicketShippingStatus::initial;
        next.availableProviders = std::move(centres);
        emitState(std::move(next));
    } catch (const std::exception &error) {
        fail(errorText(error));
    }
}

void TicketShippingCubit::selectProvider(const QString &providerId)
{
    TicketShippingState next = state();
    const auto provider = std::ranges::find_if(
        next.availableProviders, [&](const ProviderModel &candidate) { return candidate.id == providerId; });
    next.availableLocations = provider == next.availableProviders.end()
                                  ? QList<ProviderLocationModel>()
                                  : provider->locations.value_or(QList<ProviderLocationModel>());
    QString destination;
    if (next.availableLocations.size() == 1) {
        destination = next.availableLocations.front().id.value_or(QString());
    } else {
        const auto main = std::ranges::find_if(next.availableLocations,
                                               [](const ProviderLocationModel &location) { return location.isMain; });
        if (main != next.availableLocations.end())
            destination = main->id.value_or(QString());
    }
    next.document.providerId = providerId;
    next.document.destinationLocationId = destination;
    // The centre and its sites show together; the document's own echo then changes nothing more.
    emitState(std::move(next));
    m_document.edit([providerId = QString(providerId), &destination](ShippingDocumentModel &document) {
        document.providerId = providerId;
        document.destinationLocationId = destination;
    });
}

void TicketShippingCubit::selectLocation(const QString &locationId)
{
    set(&ShippingDocumentModel::destinationLocationId, locationId);
}

void TicketShippingCubit::toggleAutoNumber(bool value)
{
    TicketShippingState next = state();
    next.isAutoNumber = value;
    emitState(std::move(next));
}

QCoro::Task<> TicketShippingCubit::createQuickProvider(QuickRepairCenter centre)
{
    emitStatus(TicketShippingStatus::loading);
    // An answer lost after the backend stored the centre must not make a second one when the user tries again.
    if (!m_pendingCentre || m_pendingCentre->first != centre)
        m_pendingCentre = std::pair(centre, m_sources.newId());
    try {
        ProviderModel created = co_await m_sources.shipping->createQuickRepairCenter(m_pendingCentre->second, centre);
        m_pendingCentre.reset();
        TicketShippingState next = state();
        next.status = TicketShippingStatus::initial;
        const QString id = created.id.value_or(QString());
        next.availableProviders.push_back(std::move(created));
        emitState(std::move(next));
        selectProvider(id);
    } catch (const std::exception &error) {
        fail(errorText(error));
    }
}

QCoro::Task<> TicketShippingCubit::confirmShipment()
{
    const HolderGuard alive = guard();
    const ShippingDocumentModel &held = state().document;
    if (held.providerId.isEmpty() || held.destinationLocationId.isEmpty()) {
        fail(kChooseDestination);
        co_return;
    }
    if (!state().isAutoNumber && held.docNumber.trimmed().isEmpty()) {
        fail(kTypeNumber);
        co_return;
    }
    emitStatus(TicketShippingStatus::loading);
    if (m_documentId.isEmpty())
        m_documentId = m_sources.newId();
    // A print may wait in a dialog of its own while the page is closed and its holder goes: it runs on these copies.
    const TicketShippingSources services = m_sources;
    bool stored = false;
    try {
        if (state().isAutoNumber) {
            const QString number = co_await services.nextNumber(kNumberKind);
            set(&ShippingDocumentModel::docNumber, number);
        }
        const std::optional<CompanyModel> company = services.company();
        if (!company || !company->id)
            throw AppException(kNoCompany);
        const TicketShippingState &now = state();
        const auto provider = std::ranges::find_if(now.availableProviders, [&](const ProviderModel &candidate) {
            return candidate.id == now.document.providerId;
        });
        const auto location = std::ranges::find_if(now.availableLocations, [&](const ProviderLocationModel &candidate) {
            return candidate.id == now.document.destinationLocationId;
        });
        if (provider == now.availableProviders.end() || location == now.availableLocations.end())
            throw AppException(kChooseDestination);
        ShippingDocumentModel document = now.document;
        document.id = m_documentId;
        document.companyId = *company->id;
        const DdtContent ddt{.company = *company,
                             .document = document,
                             .location = *location,
                             .repairCenter = *provider,
                             .tickets = now.tickets};
        const QByteArray pdf = services.pdf->generateDdt(ddt);
        co_await services.shipping->createShipmentWithPdf(document, pdf);
        stored = true;
        // Printing comes only after the shipment is stored: a failed or cancelled print leaves it shipped.
        std::optional<QString> printWarning;
        try {
            services.printer->print(ddt, u"DDT_"_s + document.docNumber + u".pdf"_s);
        } catch (const std::exception &error) {
            printWarning = u"Spedizione salvata, ma la stampa del DDT non è riuscita: "_s + errorText(error);
        }
        if (!alive) {
            if (printWarning)
                logLine(*printWarning);
            co_return;
        }
        TicketShippingState next = state();
        next.status = TicketShippingStatus::success;
        next.printWarning = printWarning;
        emitState(std::move(next));
    } catch (const std::exception &error) {
        fail(errorText(error), !stored);
    }
}

} // namespace korvan
