/*
 * Asks the backend function upload_link for the path that belongs to one record and places it on
 * the public address. A failed call and an answer without a path both end in raiseFailure.
 */
#include "features/attachments/data/upload_link_repository.h"

#include "core/data/repository_failure.h"

#include <supabase/client.h>
#include <supabase/functions.h>

#include <QJsonObject>

namespace korvan {

UploadLinkRepository::UploadLinkRepository(std::shared_ptr<supabase::Client> client, PublicAddress publicAddress)
    : m_client(std::move(client)), m_publicAddress(std::move(publicAddress))
{
}

QCoro::Task<QUrl> UploadLinkRepository::uploadLink(QString companyId, AttachmentParentType parentType,
                                                   QString parentId) const
{
    supabase::InvokeOptions options;
    options.body =
        QJsonObject{{"company_id", companyId}, {"parent_type", parentTypeName(parentType)}, {"parent_id", parentId}};
    try {
        const supabase::FunctionResponse answer =
            co_await m_client->functions().invoke(QStringLiteral("upload_link"), options);
        // Qt's JSON conversions give an empty string when the answer is no object, the key is
        // missing or its value is no text, so the one check below covers all three.
        const QString path = answer.data.toObject().value(QStringLiteral("path")).toString();
        if (path.isEmpty())
            throw std::runtime_error("the answer carries no link");
        co_return m_publicAddress.page(path);
    } catch (const std::exception &error) {
        // A refusal carries the function's own Italian reason as its text.
        raiseFailure(kFailure, error);
    }
}

} // namespace korvan
