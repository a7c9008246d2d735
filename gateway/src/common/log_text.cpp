/*
 * Makes text fit for a single log line, with control bytes shown as hex and long input cut;
 * logFault writes such a line to standard error.
 */
#include "common/log_text.h"

#include <cstdio>

namespace korvan::gateway {

QByteArray logText(QByteArrayView text, qsizetype maxBytes)
{
    QByteArray out;
    // Cut before escaping, so the result can exceed maxBytes: a newline becomes the four
    // characters \x0a.
    const QByteArrayView kept = text.first(qMin(text.size(), maxBytes));
    for (const char c : kept) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            out += c;
    }
    if (kept.size() < text.size())
        out += "...(" + QByteArray::number(text.size()) + " bytes)";
    return out;
}

void logFault(QByteArrayView context, QByteArrayView detail)
{
    std::fprintf(stderr, "korvan-gateway: %.*s: %s\n", int(context.size()), context.data(),
                 logText(detail.toByteArray().simplified(), 300).constData());
}

} // namespace korvan::gateway
