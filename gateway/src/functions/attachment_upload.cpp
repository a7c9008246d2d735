#include "functions/attachment_upload.h"

#include "common/log_text.h"
#include "functions/function_errors.h"
#include "functions/upload_link.h"
#include "storage/object_store.h"
#include "storage/owed_previews.h"
#include "storage/storage_service.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUuid>

#include <cstdio>

namespace korvan::gateway::functions {

using enum ErrorKind;

namespace {

// Statements are named locals before they are awaited: GCC 12 mishandles braced temporaries inside
// co_await expressions.

constexpr int kFilesPerLink = 300;

// The picked name as the phone gives it, reduced to its last path piece, without control characters.
QString pickedFileName(const QString &given)
{
    QString name = given.section(u'/', -1).section(u'\\', -1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return name.trimmed().left(200);
}

// The row is named as the program names a file it uploads itself, so a file reads alike whichever way it came:
// every ".<extension>" goes, and "a.pdf.pdf" is "a".
QString rowName(const QString &fileName, const QString &extension)
{
    return extension.isEmpty() ? fileName : QString(fileName).remove(u'.' + extension);
}

// A yes-or-no question asked as the person themselves, so the access rules decide the answer.
QCoro::Task<bool> answersYes(const FunctionCall &call, DbIdentity who, PgStatement question)
{
    std::vector<PgStatement> statements;
    statements.push_back(std::move(question));
    const std::vector<PgResult> results =
        co_await runInTransaction(*call.context->pool, std::move(who), std::move(statements), TransactionEnd::Rollback);
    co_return results.back().ok() && results.back().value(0, 0) == "t";
}

QCoro::Task<bool> isCompanyMember(const FunctionCall &call, DbIdentity who, QString companyId)
{
    PgStatement membership{"select public.is_company_member($1::uuid)", {companyId.toUtf8()}};
    co_return co_await answersYes(call, std::move(who), std::move(membership));
}

// Whether the record is one of the company's that the caller reaches: a record of another company and one
// that does not exist are alike to them, and so is a company they do not belong to.
QCoro::Task<bool> reachesRecord(const FunctionCall &call, ParentKind kind, QString companyId, QString parentId)
{
    PgStatement record{"select exists (select 1 from public." + kind.table.toUtf8() +
                           " t where t.id = $1::uuid and t.company_id = $2::uuid)",
                       {parentId.toUtf8(), companyId.toUtf8()}};
    co_return co_await answersYes(call, call.caller.identity(), std::move(record));
}

DbIdentity memberIdentity(const QString &userId)
{
    const QJsonObject claims{{"sub", userId}, {"role", "authenticated"}};
    return {"authenticated", QJsonDocument(claims).toJson(QJsonDocument::Compact)};
}

} // namespace

QCoro::Task<HttpResponse> issueUploadLink(FunctionCall call)
{
    if (!isSignedInUser(call))
        co_return functionRefusal(UploadLinkNotSignedIn);
    const std::optional<QJsonObject> body = jsonBody(call);
    const QUuid company = QUuid::fromString(body ? body->value(QStringLiteral("company_id")).toString() : QString());
    const std::optional<ParentKind> kind =
        body ? parentKindNamed(body->value(QStringLiteral("parent_type")).toString()) : std::nullopt;
    const QUuid parent = QUuid::fromString(body ? body->value(QStringLiteral("parent_id")).toString() : QString());
    if (company.isNull() || !kind || parent.isNull())
        co_return functionRefusal(UploadLinkBadParent);
    // Ids in their one written form: the link, the object key and the row all spell them alike.
    const QString companyId = company.toString(QUuid::WithoutBraces);
    const QString parentId = parent.toString(QUuid::WithoutBraces);

    const bool reached = co_await reachesRecord(call, *kind, companyId, parentId);
    if (!reached)
        co_return functionRefusal(UploadLinkOtherCompany);

    const UploadGrant grant{companyId, kind->name, parentId, call.caller.userId(),
                            QDateTime::currentDateTimeUtc().addSecs(kUploadLinkSeconds)};
    const QByteArray token = signUploadGrant(grant, call.context->config.jwtSecret);
    co_return functionJson(200, QJsonObject{{"token", QString::fromLatin1(token)},
                                            {"path", uploadPagePath(grant, token)},
                                            {"expires_at", grant.expiresAt.toString(Qt::ISODate)}});
}

QCoro::Task<HttpResponse> uploadAttachment(FunctionCall call)
{
    if (call.request.method != "POST")
        co_return functionRefusal(UploadNotPost);
    const std::optional<UploadGrant> grant =
        verifyUploadGrant(call.request.queryValue(u"token").toUtf8(), call.context->config.jwtSecret);
    if (!grant)
        co_return functionRefusal(UploadLinkRefused);
    // A link shown on a screen can be photographed and passed on: whoever holds it adds at most this many
    // files in its hour, however many phones share it.
    const QString tokenKey =
        QStringLiteral("upload_attachment:") +
        QString::fromLatin1(
            QCryptographicHash::hash(call.request.queryValue(u"token").toUtf8(), QCryptographicHash::Sha256).toHex());
    if (const std::optional<qint64> wait =
            call.context->rateLimits->take(tokenKey, kFilesPerLink, std::chrono::seconds(kUploadLinkSeconds)))
        co_return functionRefusal(UploadTooMany, QString::number(*wait));
    // The link lasts no longer than its issuer's place in the company.
    const DbIdentity issuer = memberIdentity(grant->issuedBy);
    const bool issuerStillMember = co_await isCompanyMember(call, issuer, grant->companyId);
    if (!issuerStillMember)
        co_return functionRefusal(UploadLinkRefused);
    const QString fileName = pickedFileName(call.request.queryValue(u"name"));
    if (fileName.isEmpty())
        co_return functionRefusal(UploadNoFileName);
    if (call.request.body.isEmpty())
        co_return functionRefusal(UploadEmptyFile, fileName);

    const ParentKind kind = *parentKindNamed(grant->parentType);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    const QString name = rowName(fileName, extension);
    const QString key =
        uploadObjectKey(grant->companyId, kind, grant->parentId, QDateTime::currentMSecsSinceEpoch(), fileName);
    const QByteArray &bytes = call.request.body;

    // The object and the row are written past the access rules, in one transaction: the token is the
    // permission, and it names exactly one record of one company. A photo's preview follows once both are stored.
    Transaction transaction = co_await Transaction::begin(*call.context->pool, storage::platformIdentity());
    const storage::ObjectWrite write{
        kind.bucket,     key,
        grant->issuedBy, storage::objectMetadata(bytes, contentTypeForExtension(extension), "max-age=3600"),
        std::nullopt,    false};
    const storage::ObjectFiles files(call.context->config.storageRoot);
    storage::WrittenObject written;
    try {
        written = co_await storage::writeObject(call.context->config, files, transaction, write, bytes);
    } catch (const storage::StorageFailure &refused) {
        const bool tooLarge = refused.error == storage::StorageError::entityTooLarge();
        co_return functionRefusal(tooLarge ? UploadFileTooLarge : UploadNotSaved, fileName);
    }
    PgStatement row{"insert into public.attachments (company_id, " + kind.keyColumn.toUtf8() +
                        ", name, extension, file_size, storage_path)"
                        " values ($1::uuid, $2, $3, $4, $5::bigint, $6) returning id",
                    {grant->companyId.toUtf8(), grant->parentId.toUtf8(), name.toUtf8(), extension.toUtf8(),
                     QByteArray::number(bytes.size()), key.toUtf8()}};
    const PgResult inserted = co_await transaction.exec(std::move(row));
    if (!inserted.ok()) {
        std::fprintf(stderr, "upload_attachment: row refused: %s\n", logText(inserted.error().message).constData());
        co_await storage::abandonObject(files, transaction, written);
        co_return functionRefusal(UploadParentRefuses);
    }
    try {
        co_await storage::commitObject(files, transaction, written);
    } catch (const storage::StorageFailure &) {
        co_return functionRefusal(UploadNotSaved, fileName);
    }
    storage::makeOwedPreviews(*call.context);
    co_return functionJson(
        200, QJsonObject{{"id", QString::fromUtf8(inserted.value(0, 0))}, {"name", name}, {"extension", extension}});
}

} // namespace korvan::gateway::functions
