/*
 * Registers the attachments repository with the service locator and builds blocs on top of it; the
 * registration has to run before makeAttachmentsBloc, which looks the repository up.
 */
#include "features/attachments/attachments_module.h"

#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/data/attachments_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule attachmentsModule()
{
    return {
        .name = u"attachments"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The client is looked up when the repository is first asked for, not at
                // registration. sessionCompanyId is passed uncalled, so the company is not fixed
                // here.
                registry.registerLazySingleton<AttachmentsRepository>([] {
                    return std::make_shared<AttachmentsRepository>(sl().get<supabase::Client>(), sessionCompanyId);
                });
            },
    };
}

std::shared_ptr<AttachmentsBloc> makeAttachmentsBloc(std::optional<QString> parentId, AttachmentParentType parentType,
                                                     QObject *parent)
{
    return std::make_shared<AttachmentsBloc>(sl().get<AttachmentsRepository>(), sessionCompanyId, std::move(parentId),
                                             parentType, parent);
}

} // namespace korvan
