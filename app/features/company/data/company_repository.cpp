/*
 * Reads, adds and updates companies through a TableRepository and moves logo pictures through the
 * Supabase client directly. Uploading a logo does not touch the company's row: the link it answers
 * has to be put into the model and stored with updateCompany. Most operations pass on an Italian
 * prefix for their failures, while updateCompany turns two known database codes into whole
 * sentences for the user.
 */
#include "features/company/data/company_repository.h"

#include "core/data/app_exception.h"
#include "core/data/repository_failure.h"
#include "core/logging/log.h"

#include <supabase/exceptions.h>
#include <supabase/http.h>
#include <supabase/storage.h>

#include <QMimeDatabase>
#include <QUrl>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReadFailure = u"Errore recupero azienda: "_s;
const QString kLogoUploadFailure = u"Errore durante l'upload del logo: "_s;
const QString kLogoBucket = u"company_logos"_s;

TableOptions companies()
{
    TableOptions options;
    options.table = u"companies"_s;
    return options;
}

} // namespace

// The client is copied into m_client first and moved into m_companies last. Members are
// initialised in the order the class declares them, so moving m_companies above m_client there
// could leave m_client empty.
CompanyRepository::CompanyRepository(std::shared_ptr<supabase::Client> client, std::shared_ptr<Clock> clock)
    : m_client(client), m_clock(std::move(clock)), m_companies(std::move(client), companies())
{
}

QCoro::Task<std::optional<CompanyModel>> CompanyRepository::getCompanyById(QString companyId)
{
    return m_companies.byId(companyId, kReadFailure);
}

QCoro::Task<std::optional<CompanyModel>> CompanyRepository::getCompanyByOwnerId(QString userId)
{
    return m_companies.maybeOne(kReadFailure,
                                [userId](supabase::QueryBuilder query) { return query.eq(u"user_id"_s, userId); });
}

QCoro::Task<CompanyModel> CompanyRepository::createCompany(CompanyModel company)
{
    return m_companies.insert(std::move(company), u"Creazione azienda fallita: "_s);
}

QCoro::Task<CompanyModel> CompanyRepository::updateCompany(CompanyModel company)
{
    try {
        // Awaited here, where the other table methods just return the task, because a failure has
        // to surface inside this try to be translated.
        co_return co_await m_companies.replace(std::move(company), QString());
    } catch (const supabase::PostgrestException &error) {
        // No row updated: the company is gone or not the caller's. An update never recreates it.
        if (error.code() == u"PGRST116"_s) {
            logLine(u"Azienda da salvare non trovata: "_s + error.message());
            throw FailureSentence(kCompanyNotFound);
        }
        // 42501 is PostgreSQL's code for insufficient privilege, which row-level security raises.
        // Any other code goes on to the caller unchanged.
        if (error.code() != u"42501"_s)
            throw;
        logLine(u"Salvataggio azienda rifiutato: "_s + error.message());
        throw FailureSentence(kCompanyChangeRefused);
    }
}

QCoro::Task<QString> CompanyRepository::uploadCompanyLogo(QString companyId, QByteArray bytes, QString fileName)
{
    try {
        // The id is the folder of the stored object, so an empty one would put the picture outside
        // every company's folder. The throw is caught below and gets the same prefix as a failed
        // upload.
        if (companyId.isEmpty())
            throw AppException(u"Azienda senza id"_s);
        const qsizetype dot = fileName.lastIndexOf(u'.');
        // "logo.new.png" gives "png"; a name without a dot serves whole as the extension.
        const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
        // Company "c1" uploading a png at 1700000000000 ms gives "c1/logo_1700000000000.png".
        const QString path =
            companyId + u"/logo_"_s + QString::number(m_clock->now().toMSecsSinceEpoch()) + u'.' + extension;
        supabase::FileOptions options;
        options.cacheControl = u"3600"_s;
        // Two uploads in the same millisecond with the same extension share a path; the later one
        // then replaces the earlier instead of failing.
        options.upsert = true;
        // Served back with the type its name says, so the public link shows as a picture anywhere.
        options.contentType = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
        const supabase::StorageBucket bucket = m_client->storage().from(kLogoBucket);
        co_await bucket.upload(path, bytes, options);
        co_return bucket.getPublicUrl(path);
    } catch (const std::exception &error) {
        raiseFailureWithCause(kLogoUploadFailure, error);
    }
}

QCoro::Task<QByteArray> CompanyRepository::downloadCompanyLogo(QString url)
{
    supabase::HttpRequest request;
    request.url = QUrl(url);
    const supabase::HttpResponse response = co_await m_client->transport().send(request);
    if (!response.ok())
        throw AppException(u"Logo non disponibile (%1)"_s.arg(response.status));
    co_return response.body;
}

SessionCompanyLoads sessionLoadsOf(std::shared_ptr<CompanyRepository> companies)
{
    // Each function holds its own shared pointer, so the repository lives as long as the session
    // keeps either of them.
    return {.byId = [companies](QString companyId) { return companies->getCompanyById(std::move(companyId)); },
            .byOwner = [companies](QString ownerId) { return companies->getCompanyByOwnerId(std::move(ownerId)); }};
}

} // namespace korvan
