/*
 * Drives the shipping sheet from the choice of a repair centre to the stored and printed document.
 * Edits go into m_document, whose change signal copies the document into the state, while lists,
 * status and messages are written to the state directly. confirmShipment checks the choices,
 * copies what it needs into a Shipment and hands it to ship, which works on that copy and answers
 * a ShipmentOutcome. The cubit turns the outcome into success or failure, and a number already
 * drawn goes back into the form for the next try.
 */
#include "features/tickets/blocs/ticket_shipping_cubit.h"

#include "core/blocs/unit_of_work.h"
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

// What one confirmation ships: the document as held (under the id it keeps for every retry), where it goes, and
// the tickets.
struct Shipment
{
    ShippingDocumentModel document;
    bool drawNumber = false;
    ProviderModel repairCenter;
    ProviderLocationModel location;
    std::vector<TicketModel> tickets;
};

} // namespace

// A specialization must stand in a namespace that encloses its template, which the unnamed one
// does not, so that one closes above and opens again below.
template<>
inline constexpr bool kUnitValue<Shipment> = true;

namespace {

// How a confirmation ended: the number it drew (empty when none), whether the shipment is stored, and why it
// failed or why its document was not printed.
struct ShipmentOutcome
{
    QString drawnNumber;
    bool stored = false;
    std::optional<QString> failure;
    std::optional<QString> printWarning;
};

// The shipment's whole unit: the number, the document with its PDF and the tickets moved, the list told, then
// the print, which comes only after the shipment is stored (a failed or cancelled print leaves it shipped).
// A sheet closed meanwhile has the outcome told in a notice of its own.
QCoro::Task<ShipmentOutcome> ship(TicketShippingSources services, Shipment shipment, HolderGuard sheet)
{
    ShipmentOutcome outcome;
    // The parameters live in the coroutine's own frame, so this reference stays good across the
    // awaits, whatever the cubit's state becomes meanwhile.
    ShippingDocumentModel &document = shipment.document;
    try {
        if (shipment.drawNumber) {
            // Noted in the outcome before a later step can fail. If 42 is drawn and the store then
            // throws, the caller still learns 42 and can send it again.
            outcome.drawnNumber = co_await services.nextNumber(TicketShippingCubit::kNumberKind);
            document.docNumber = outcome.drawnNumber;
        }
        const std::optional<CompanyModel> company = services.company();
        if (!company || !company->id)
            throw AppException(kNoCompany);
        // The document was begun when the cubit was built, perhaps without a company; the id
        // stored is the one the session has now.
        document.companyId = *company->id;
        const DdtContent ddt{.company = *company,
                             .document = document,
                             .location = shipment.location,
                             .repairCenter = shipment.repairCenter,
                             .tickets = shipment.tickets};
        // Laid out before the store because it travels with the document: if this throws, nothing
        // has been stored.
        const QByteArray pdf = services.pdf->generateDdt(ddt);
        co_await services.shipping->createShipmentWithPdf(document, pdf);
        outcome.stored = true;
        if (services.shipped)
            services.shipped(document.ticketIds);
        // A try of its own: in the outer catch, a printer's refusal would report a stored shipment
        // as failed.
        try {
            services.printer->print(ddt, u"DDT_"_s + document.docNumber + u".pdf"_s);
        } catch (const std::exception &error) {
            outcome.printWarning = u"Spedizione salvata, ma la stampa del DDT non è riuscita: "_s + errorText(error);
        }
    } catch (const std::exception &error) {
        outcome.failure = errorText(error);
    }
    // Asked after the work, since the sheet may close during an await above. A failure outranks a
    // print warning, and the plain success text comes last. A stored shipment that did not print
    // is told with false, as it is no failure.
    if (!sheet) {
        const QString text = outcome.failure        ? *outcome.failure
                             : outcome.printWarning ? *outcome.printWarning
                                                    : u"Spedizione salvata, DDT n. "_s + document.docNumber;
        if (services.tell)
            services.tell(text, !outcome.stored);
        else
            logLine(text);
    }
    co_return outcome;
}

// Fills in what is known before the user chooses. A ticket without an id adds an empty string, so
// ticketIds keeps the length and order of the tickets. The date is that of the cubit's
// construction, not of the confirmation.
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

// The base is initialised before the members, so services is still whole when firstDocument reads
// it and is moved from only afterwards. The form holder starts from the state's document, so the
// two begin equal.
TicketShippingCubit::TicketShippingCubit(TicketShippingSources services, std::vector<TicketModel> tickets,
                                         QObject *parent)
    : Cubit(TicketShippingState{.document = firstDocument(services.company(), tickets, *services.clock),
                                .tickets = tickets},
            parent),
      m_sources(std::move(services)),
      m_document(state().document)
{
    // The copy goes one way, from the form to the state. A document field changed in the state
    // alone is lost at the form's next change.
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

// With autoNumberOff false the user's choice of numbering stays as it is; this never turns
// automatic numbering on.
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
        // Read after the await, so that what was edited while the centres loaded is kept.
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
    // A centre without an id matches nothing. An unknown providerId leaves no sites and an empty
    // destination, which confirmShipment refuses.
    const auto provider = std::ranges::find_if(
        next.availableProviders, [&](const ProviderModel &candidate) { return candidate.id == providerId; });
    next.availableLocations = provider == next.availableProviders.end()
                                  ? QList<ProviderLocationModel>()
                                  : provider->locations.value_or(QList<ProviderLocationModel>());
    QString destination;
    // A single site is taken even when it is not the main one. Among several the first main one is
    // taken, and with two sites and no main one the destination stays empty for the user to
    // choose.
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
    // The form must get the same two values: its next change copies its whole document over the
    // state's and would bring the old choice back.
    m_document.edit([providerId = QString(providerId), &destination](ShippingDocumentModel &document) {
        document.providerId = providerId;
        document.destinationLocationId = destination;
    });
}

// Goes through the form, whose change carries it into the state. The id is matched against the
// listed sites only in confirmShipment.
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
        // Dropped only on success: a failure keeps the id for the same texts, while a later centre
        // with equal texts gets a new one.
        m_pendingCentre.reset();
        TicketShippingState next = state();
        next.status = TicketShippingStatus::initial;
        // Taken before created is moved into the list. selectProvider comes after the emission
        // because it looks the centre up in the state.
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
    const ShippingDocumentModel &held = state().document;
    if (held.providerId.isEmpty() || held.destinationLocationId.isEmpty()) {
        fail(kChooseDestination);
        co_return;
    }
    // Blanks alone count as no number, but a typed number is sent as it stands, untrimmed.
    if (!state().isAutoNumber && held.docNumber.trimmed().isEmpty()) {
        fail(kTypeNumber);
        co_return;
    }
    // Non-empty ids are not enough: the centres may have been loaded again since the choice, and
    // the DDT needs the full records, not just their ids.
    const auto provider = std::ranges::find_if(
        state().availableProviders, [&](const ProviderModel &candidate) { return candidate.id == held.providerId; });
    const auto location = std::ranges::find_if(state().availableLocations, [&](const ProviderLocationModel &candidate) {
        return candidate.id == held.destinationLocationId;
    });
    if (provider == state().availableProviders.end() || location == state().availableLocations.end()) {
        fail(kChooseDestination);
        co_return;
    }
    if (m_documentId.isEmpty())
        m_documentId = m_sources.newId();
    // Taken before the state changes: the loading state below replaces the lists the choices point into.
    Shipment shipment{.document = state().document,
                      .drawNumber = state().isAutoNumber,
                      .repairCenter = *provider,
                      .location = *location,
                      .tickets = state().tickets};
    shipment.document.id = m_documentId;
    emitStatus(TicketShippingStatus::loading);
    const ShipmentOutcome outcome = co_await unitOfWork(ship, m_sources, std::move(shipment), guard());
    // Done on failure too. Together with automatic numbering switched off below, it makes the next
    // confirmation send this number instead of drawing another.
    if (!outcome.drawnNumber.isEmpty())
        set(&ShippingDocumentModel::docNumber, outcome.drawnNumber);
    if (outcome.failure) {
        // Numbering turns manual only if nothing was stored. When the draw itself failed, the
        // number field is unchanged, and if it is empty the next confirmation asks for one.
        fail(*outcome.failure, !outcome.stored);
        co_return;
    }
    TicketShippingState next = state();
    next.status = TicketShippingStatus::success;
    next.printWarning = outcome.printWarning;
    emitState(std::move(next));
}

} // namespace korvan
