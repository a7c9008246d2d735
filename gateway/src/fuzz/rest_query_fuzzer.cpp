// Feeds arbitrary query strings to the REST query grammar: it must either parse or report a RestException,
// never crash, hang or read out of bounds.
#include "http/http_message.h"
#include "rest/query_parser.h"
#include "rest/rest_error.h"

#include <cstddef>
#include <cstdint>

using namespace korvan::gateway;
using namespace korvan::gateway::rest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HttpRequest request;
    request.rawQuery = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString whole = QString::fromUtf8(request.rawQuery);
    const auto attempt = [](auto &&parse) {
        try {
            parse();
        } catch (const RestException &) {
        }
    };
    attempt([&] { (void)parseQuery(request.queryItems(), {QStringLiteral("arg")}); });
    attempt([&] { (void)parseSelect(whole); });
    attempt([&] { (void)parseOrder(whole); });
    attempt([&] { (void)parseOperation(whole); });
    attempt([&] { (void)parseLogicTree(QStringLiteral("or"), whole, false, false); });
    return 0;
}
