/*
 * Stands in for everything the shipping cubit reaches outside itself, so tests can script answers
 * and read back what was asked. ShippingBench owns the fakes and counters, and its services()
 * wires them into the sources the cubit takes. The fakes write down each call before they fail it,
 * so failed attempts show up in the records too. Answers come without suspending, except numbers
 * when a test chooses to resolve them itself.
 */
#pragma once

#include "core/data/app_exception.h"
#include "features/tickets/blocs/ticket_shipping_cubit.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"

#include "pending_answer.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan::testing {

// The shipping repository answered from memory: centres as given, every write counted, failures on demand.
class FakeShippingRepository final : public TicketsShippingRepository
{
public:
    // The base class gets null collaborators and an empty answer, which will do because the
    // overrides below work from memory alone.
    FakeShippingRepository() : TicketsShippingRepository(nullptr, nullptr, [] { return std::optional<QString>(); }) {}

    // Hands out a copy, so centres changed later reach a cubit only when it loads again.
    QCoro::Task<std::vector<ProviderModel>> fetchRepairCenters() override { co_return centres; }

    // The arguments are taken by value so that the coroutine's frame owns them. An exception
    // thrown here is kept in the task and comes out where the caller awaits it.
    QCoro::Task<ProviderModel> createQuickRepairCenter(QString centreId, QuickRepairCenter centre) override
    {
        centreIds.append(centreId);
        // Counts down, so a value of 1 fails the next call and lets the one after succeed, which
        // is what the retry tests need.
        if (failCentres > 0) {
            --failCentres;
            throw AppException(QStringLiteral("Errore creazione centro di riparazione rapido: rete"));
        }
        // The new centre comes with one main site whose id follows from its own: id-1 gives
        // id-1-site.
        ProviderLocationModel site{.id = centreId + QStringLiteral("-site"),
                                   .providerId = centreId,
                                   .name = QStringLiteral("Sede Principale"),
                                   .address = centre.address,
                                   .isMain = true};
        co_return ProviderModel{.id = centreId, .name = centre.name, .locations = QList{site}};
    }

    QCoro::Task<> createShipmentWithPdf(ShippingDocumentModel document, QByteArray pdf) override
    {
        // Recorded before the failure check: one failed try and one good one leave two entries.
        shipments.push_back(document);
        pdfSizes.push_back(pdf.size());
        if (failShipments > 0) {
            --failShipments;
            throw AppException(
                QStringLiteral("Errore durante il salvataggio e upload della spedizione con allegato: rete"));
        }
        // Makes this body a coroutine; without it the function would have to return a task itself.
        co_return;
    }

    std::vector<ProviderModel> centres;
    QStringList centreIds;
    int failCentres = 0;
    std::vector<ShippingDocumentModel> shipments;
    // Runs parallel to shipments: entry n is the byte size of the PDF sent with shipment n.
    std::vector<qsizetype> pdfSizes;
    int failShipments = 0;
};

class FakeDdtPrinter final : public DdtPrinter
{
public:
    // Fails by throwing, after noting the name, so names also counts attempts that did not print.
    void print(const DdtContent &, const QString &documentName) override
    {
        names.append(documentName);
        if (fail)
            throw AppException(QStringLiteral("stampante spenta"));
    }
    QStringList names;
    bool fail = false;
};

// The id doubles as the name, so tests can look a site up by either with one word.
inline ProviderLocationModel site(const char *id, bool isMain)
{
    return ProviderLocationModel{.id = QString::fromUtf8(id), .name = QString::fromUtf8(id), .isMain = isMain};
}

inline ProviderModel centre(const char *id, QList<ProviderLocationModel> sites)
{
    return ProviderModel{.id = QString::fromUtf8(id), .name = QString::fromUtf8(id), .locations = std::move(sites)};
}

// Starts from the empty ticket and fills in just the id and the request.
inline TicketModel shippable(const char *id)
{
    TicketModel ticket = TicketModel::empty;
    ticket.id = QString::fromUtf8(id);
    ticket.request = QStringLiteral("Schermo rotto");
    return ticket;
}

// A shipping holder's surroundings: the fake repository and printer, numbers drawn by hand, a company
// the test may change between calls, ids counted up, and what the list and the main window were told.
struct ShippingBench
{
    std::shared_ptr<FakeShippingRepository> repository = std::make_shared<FakeShippingRepository>();
    std::shared_ptr<FakeDdtPrinter> printer = std::make_shared<FakeDdtPrinter>();
    // Numbers asked for but not yet answered, resolved by position, with 0 the first.
    PendingAnswers<QString> numbers;
    QStringList kinds;
    bool answerNumbersAtOnce = true;
    // Goes up when a number is asked for, not when it arrives, so it also counts pending ones.
    int drawn = 0;
    CompanyModel company{.id = QStringLiteral("company-a"), .name = QStringLiteral("Negozio A")};
    // One counter for documents and quick centres alike; it is raised before use, so the first id
    // is id-1.
    int ids = 0;
    // The tickets the list was told were shipped, and the notices that outlive the sheet.
    QStringList shipped;
    QList<std::pair<QString, bool>> told;

    // The lambdas hold a pointer to this bench, so it must stay in place and outlive the cubits
    // built from it. Repository and printer are shared, which lets a test change them after the
    // cubit exists.
    TicketShippingSources services()
    {
        return TicketShippingSources{
            .shipping = repository,
            .nextNumber = [this](QString kind) { return draw(std::move(kind)); },
            .company = [this] { return std::optional(company); },
            .pdf = std::make_shared<TicketShippingPdfService>(),
            .printer = printer,
            .newId = [this] { return QStringLiteral("id-%1").arg(++ids); },
            .shipped = [this](const QStringList &ticketIds) { shipped.append(ticketIds); },
            .tell =
                [this](const QString &text, bool failure) {
                    told.append({text, failure});
                },
        };
    }

    QCoro::Task<QString> draw(QString kind)
    {
        kinds.append(kind);
        ++drawn;
        // The number is made from the count just raised, so the third draw gives "DDT 3/2025".
        if (answerNumbersAtOnce)
            co_return QStringLiteral("DDT %1/2025").arg(drawn);
        // Suspends until the test resolves the question, which keeps the cubit in its loading
        // state meanwhile.
        co_return co_await numbers.next();
    }
};

} // namespace korvan::testing
