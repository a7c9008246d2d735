/*
 * Builds error answers from catalogue rows: the row gives the HTTP status and the text, and
 * functionJson wraps them as JSON readable from any origin.
 */
#include "functions/function_errors.h"

#include "functions/function_runtime.h"

namespace korvan::gateway::functions {

namespace {

HttpResponse refusalWith(ErrorKind kind, const QString &message, QJsonObject answer)
{
    // Inserted last, so an "error" key already in the caller's answer is overwritten.
    answer.insert(QStringLiteral("error"), message);
    return functionJson(catalogued(kind).status, answer);
}

} // namespace

HttpResponse platformError(ErrorKind kind)
{
    const CataloguedError &row = catalogued(kind);
    const QJsonValue code = row.bodyCode == BodyCode::Status ? QJsonValue(row.status) : QJsonValue(catalogueCode(kind));
    HttpResponse response = functionJson(row.status, QJsonObject{{"code", code}, {"message", catalogueMessage(kind)}});
    response.setHeader("sb-error-code", row.code);
    return response;
}

HttpResponse functionRefusal(ErrorKind kind, QJsonObject answer)
{
    return refusalWith(kind, catalogueMessage(kind), std::move(answer));
}

HttpResponse functionRefusal(ErrorKind kind, const QString &words, QJsonObject answer)
{
    // arg() replaces the lowest-numbered place marker; a message without one stays unchanged and
    // Qt logs a warning.
    return refusalWith(kind, catalogueMessage(kind).arg(words), std::move(answer));
}

} // namespace korvan::gateway::functions
