// Prints what laying out a transport document costs: generateDdt for 20, 200 and 2,000 tickets, the median
// of several runs, the page count and the PDF's size, then the ratio of 2,000 to 200 tickets, which must
// stay within 12 (the layout grows with the rows, not with their square).

#include "features/tickets/data/ticket_shipping_pdf_service.h"

#include "ddt_samples.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace korvan;
constexpr int kRuns = 5;
constexpr double kLimitRatio = 12;

struct Figure
{
    double medianMs = 0;
    int pages = 0;
    qsizetype bytes = 0;
};

Figure measure(int tickets)
{
    const TicketShippingPdfService service;
    // Every third defect takes two lines in its column.
    const DdtContent ddt = korvan::testing::sampleDdt(tickets, 3);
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
    std::printf("2,000 / 200 tickets: %.2f (limit %.0f) %s\n", ratio, kLimitRatio,
                ratio <= kLimitRatio ? "ok" : "OVER");
    return ratio <= kLimitRatio ? 0 : 1;
}
