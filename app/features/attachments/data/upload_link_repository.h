#pragma once

#include "core/config/public_address.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/attachments/models/attachment_parent_type.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

namespace supabase {
class Client;
}

namespace korvan {

// The phone-upload link of one record: the backend issues a short-lived token for it to a member of the
// company, and the link is placed on the program's public address.
class UploadLinkRepository final : public CoroutineOwner
{
public:
    static inline const QString kFailure = QStringLiteral("Impossibile creare il link di caricamento: ");

    UploadLinkRepository(std::shared_ptr<supabase::Client> client, PublicAddress publicAddress);

    // Raises the backend's Italian reason, logged under kFailure.
    [[nodiscard]] QCoro::Task<QUrl> uploadLink(QString companyId, AttachmentParentType parentType,
                                               QString parentId) const;

private:
    std::shared_ptr<supabase::Client> m_client;
    PublicAddress m_publicAddress;
};

} // namespace korvan
