// Prints what laying out a transport document costs: generateDdt for 20, 200 and 2,000 tickets, the median
// of several runs, the page count and the PDF's size, then the ratio of 2,000 to 200 tickets, which must
// stay within 12 (the layout grows with the rows, not with their square).

#include "features/tickets/data/ticket_shipping_pdf_service.h"

#include <QGuiApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace korvan;
using namespace Qt::Literals::StringLiterals;

constexpr int kRuns = 5;
constexpr double kLimitRatio = 12;

DdtContent content(int tickets)
{
    DdtContent ddt;
    ddt.company = CompanyModel{.name = u"Telefonia Rossi"_s, .address = u"Via Verdi 3"_s, .zipCode = u"20121"_s,
                               .city = u"Milano"_s, .province = u"MI"_s, .vatId = u"01234567890"_s};
    ddt.repairCenter = ProviderModel{.name = u"Laboratorio Centrale"_s};
    ddt.location = ProviderLocationModel{.name = u"Sede Principale"_s, .address = u"Via Roma 15"_s,
                                         .city = u"Torino"_s, .zipCode = u"10100"_s, .province = u"TO"_s};
    ddt.document.docNumber = u"DDT 12/2025"_s;
    ddt.document.docDate = QDateTime::currentDateTime();
    for (int i = 0; i < tickets; ++i) {
        TicketModel ticket = TicketModel::empty;
        ticket.targetModelName = u"iPhone %1"_s.arg(11 + i % 5);
        ticket.referenceId = u"TCK-2025-%1"_s.arg(i + 1, 5, 10, QChar(u'0'));
        // Every third defect takes two lines in its column.
        ticket.request = i % 3 == 0 ? u"Schermo rotto, batteria gonfia e tasto di accensione che non risponde più"_s
                                    : u"Schermo rotto"_s;
        ddt.tickets.push_back(ticket);
    }
    return ddt;
}

struct Figure
{
    double medianMs = 0;
    int pages = 0;
    qsizetype bytes = 0;
};

Figure measure(int tickets)
{
    const TicketShippingPdfService service;
    const DdtContent ddt = content(tickets);
    std::vector<double> times;
    Figure figure;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray pdf = service.generateDdt(ddt);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        figure.bytes = pdf.size();
    }
    std::ranges::sort(times);
    figure.medianMs = times[times.size() / 2];
    figure.pages = service.pageCount(ddt);
    return figure;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    (void)measure(20); // fonts loaded and caches warm before anything is timed
    std::vector<std::pair<int, Figure>> figures;
    for (const int tickets : {20, 200, 2000}) {
        const Figure figure = measure(tickets);
        std::printf("generateDdt %5d tickets: %8.1f ms median of %d, %4d pages, %8lld bytes\n", tickets,
                    figure.medianMs, kRuns, figure.pages, static_cast<long long>(figure.bytes));
        figures.emplace_back(tickets, figure);
    }
    const double ratio = figures[2].second.medianMs / figures[1].second.medianMs;
    std::printf("2,000 / 200 tickets: %.2f (limit %.0f) %s\n", ratio, kLimitRatio, ratio <= kLimitRatio ? "ok" : "OVER");
    return ratio <= kLimitRatio ? 0 : 1;
}
