/*
 * Parses multipart/form-data bodies held whole in memory. multipartBoundary() takes the boundary
 * from a Content-Type value, and parseMultipart() walks the body from delimiter to delimiter with
 * one offset, copying the name, file name, type and bytes out of each part. Both read parameters
 * through headerParameters(), so quoting is handled alike in the Content-Type and in a part's
 * disposition. The first malformed part ends the parse with an error, and the parts gathered
 * before it are dropped.
 */
#include "storage/multipart.h"

namespace korvan::gateway::storage {

namespace {

constexpr QByteArrayView kCrlf = "\r\n";

// The first match wins when a name is repeated. The name must be given in lower case, since
// headerParameters() lowers the keys.
std::optional<QByteArray> parameter(QByteArrayView headerValue, QByteArrayView name)
{
    for (auto &[key, value] : headerParameters(headerValue)) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

struct PartHeaders
{
    QByteArray disposition;
    QByteArray contentType;
};

// Returns nothing for a line without a colon or with one at its start. Other headers are skipped,
// a repeated one overwrites the earlier value, and an empty block gives empty fields.
std::optional<PartHeaders> readPartHeaders(QByteArrayView block)
{
    PartHeaders headers;
    for (qsizetype start = 0; start < block.size();) {
        qsizetype end = block.indexOf(kCrlf, start);
        if (end < 0)
            end = block.size();
        const QByteArrayView line = block.sliced(start, end - start);
        // On a last line without a line break, end is the block's size, so start passes it and the
        // loop ends.
        start = end + kCrlf.size();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return std::nullopt;
        const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
        if (name == "content-disposition")
            headers.disposition = value;
        else if (name == "content-type")
            headers.contentType = value;
    }
    return headers;
}

} // namespace

std::vector<std::pair<QByteArray, QByteArray>> headerParameters(QByteArrayView headerValue)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    qsizetype i = headerValue.indexOf(';');
    while (i >= 0 && i < headerValue.size()) {
        ++i; // past ';'
        while (i < headerValue.size() && (headerValue[i] == ' ' || headerValue[i] == '\t'))
            ++i;
        const qsizetype eq = headerValue.indexOf('=', i);
        const qsizetype nextSemicolon = headerValue.indexOf(';', i);
        // A piece with no '=' before the next semicolon has no value and is dropped: in
        // "form-data; x; name=a" the scan moves on from x to name. With no semicolon left, i
        // becomes -1 and the loop ends.
        if (eq < 0 || (nextSemicolon >= 0 && nextSemicolon < eq)) {
            i = nextSemicolon;
            continue;
        }
        const QByteArray name = headerValue.sliced(i, eq - i).trimmed().toByteArray().toLower();
        QByteArray value;
        i = eq + 1;
        if (i < headerValue.size() && headerValue[i] == '"') {
            for (++i; i < headerValue.size() && headerValue[i] != '"'; ++i) {
                // The character after a backslash is copied as it is, so an escaped quote does not
                // close the value.
                if (headerValue[i] == '\\' && i + 1 < headerValue.size())
                    ++i;
                value.append(headerValue[i]);
            }
            i = headerValue.indexOf(';', i);
        } else {
            const qsizetype end = headerValue.indexOf(';', i);
            value = headerValue.sliced(i, (end < 0 ? headerValue.size() : end) - i).trimmed().toByteArray();
            i = end;
        }
        out.emplace_back(name, value);
    }
    return out;
}

std::optional<QByteArray> multipartBoundary(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArrayView type = (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed();
    if (type.compare("multipart/form-data", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty() || boundary->size() > 200)
        return std::nullopt;
    return boundary;
}

std::variant<std::vector<MultipartPart>, MultipartError> parseMultipart(QByteArrayView body, QByteArrayView boundary)
{
    const QByteArray delimiter = "--" + boundary.toByteArray();
    // The first delimiter may open the body or follow a preamble; every later one starts on a new line.
    qsizetype position = body.startsWith(delimiter) ? 0 : body.indexOf(kCrlf.toByteArray() + delimiter);
    if (position < 0)
        return MultipartError{QStringLiteral("multipart body without its boundary")};
    // The search matched the line break in front of the delimiter, so that is stepped over too; a
    // delimiter opening the body has none.
    if (position > 0 || !body.startsWith(delimiter))
        position += kCrlf.size();
    position += delimiter.size();

    std::vector<MultipartPart> parts;
    const QByteArray nextDelimiter = kCrlf.toByteArray() + delimiter;
    while (true) {
        // On each pass position stands just behind a delimiter. Two dashes there mark the closing
        // one, and whatever follows them is ignored.
        if (body.sliced(position).startsWith("--"))
            return parts;
        // Transport padding may follow the delimiter before its line break.
        while (position < body.size() && (body[position] == ' ' || body[position] == '\t'))
            ++position;
        if (!body.sliced(position).startsWith(kCrlf))
            return MultipartError{QStringLiteral("malformed multipart delimiter")};
        position += kCrlf.size();

        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype firstDelimiter = body.indexOf(nextDelimiter, position);
        const bool noHeaders = body.sliced(position).startsWith(kCrlf);
        // A header end found beyond the next delimiter belongs to a later part, so this part has
        // none.
        if (!noHeaders && (headersEnd < 0 || (firstDelimiter >= 0 && headersEnd > firstDelimiter)))
            return MultipartError{QStringLiteral("multipart part without the end of its headers")};
        const qsizetype contentStart = noHeaders ? position + kCrlf.size() : headersEnd + 4;
        const auto headers =
            readPartHeaders(noHeaders ? QByteArrayView() : body.sliced(position, headersEnd - position));
        if (!headers)
            return MultipartError{QStringLiteral("malformed multipart part header")};
        // The line break before a delimiter belongs to the delimiter: content "hi" followed by a
        // line break and the delimiter yields exactly two bytes.
        const qsizetype contentEnd = body.indexOf(nextDelimiter, contentStart);
        if (contentEnd < 0)
            return MultipartError{QStringLiteral("multipart body ends inside a part")};

        const QByteArrayView disposition = headers->disposition;
        if (!disposition.trimmed().startsWith("form-data"))
            return MultipartError{QStringLiteral("multipart part without form-data disposition")};
        MultipartPart part;
        part.name = QString::fromUtf8(parameter(disposition, "name").value_or(QByteArray()));
        if (auto fileName = parameter(disposition, "filename"))
            part.fileName = QString::fromUtf8(*fileName);
        part.contentType = headers->contentType;
        part.body = body.sliced(contentStart, contentEnd - contentStart).toByteArray();
        parts.push_back(std::move(part));
        position = contentEnd + nextDelimiter.size();
    }
}

} // namespace korvan::gateway::storage
