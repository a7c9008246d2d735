/*
 * Fills a DdtContent in memory with a fixed company, lab, destination and document, then adds the
 * tickets, so the arguments vary only the number of rows and the length of their defects.
 */
#pragma once

#include "features/tickets/data/ticket_shipping_pdf_service.h"

#include <QString>

namespace korvan::testing {

// A shop's transport document to a lab for `tickets` iPhones, numbered "DDT 12/2025" on 5 March 2025;
// every `longDefectEvery`-th defect (none with 0) is long enough to take two lines of its column.
inline DdtContent sampleDdt(int tickets, int longDefectEvery = 0)
{
    using namespace Qt::Literals::StringLiterals;
    DdtContent ddt;
    ddt.company = CompanyModel{.name = u"Telefonia Rossi"_s,
                               .address = u"Via Verdi 3"_s,
                               .zipCode = u"20121"_s,
                               .city = u"Milano"_s,
                               .province = u"MI"_s,
                               .vatId = u"01234567890"_s};
    ddt.repairCenter = ProviderModel{.name = u"Laboratorio Centrale"_s};
    ddt.location = ProviderLocationModel{.name = u"Sede Principale"_s,
                                         .address = u"Via Roma 15"_s,
                                         .city = u"Torino"_s,
                                         .zipCode = u"10100"_s,
                                         .province = u"TO"_s};
    ddt.document.docNumber = u"DDT 12/2025"_s;
    // Without a zone given, this is local time, so the day reads as 5 March wherever the tests
    // run.
    ddt.document.docDate = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
    ddt.document.packageCount = 2;
    for (int i = 0; i < tickets; ++i) {
        // Each ticket starts as a copy of the empty one; only the model, the reference and the
        // request are filled in.
        TicketModel ticket = TicketModel::empty;
        ticket.targetModelName = u"iPhone 13"_s;
        ticket.referenceId = u"T-%1"_s.arg(i + 1);
        // The test for zero comes first, as a remainder by zero is undefined. With 3, the long
        // defects fall on T-1, T-4, T-7 and so on.
        const bool longDefect = longDefectEvery > 0 && i % longDefectEvery == 0;
        ticket.request = longDefect ? u"Schermo rotto, batteria gonfia e tasto di accensione che non risponde più"_s
                                    : u"Schermo rotto e batteria da sostituire"_s;
        ddt.tickets.push_back(ticket);
    }
    return ddt;
}

} // namespace korvan::testing
