/*
 * Turns three public routes into hand-off pages and registers the upload link repository. The
 * routes share one page maker, which rebuilds the visited location on the public address, so the
 * session id, type and record id in the path are passed on without being read here. Services are
 * looked up when a page or the repository is made, not when the module is described.
 */
#include "features/public_pages/public_pages_module.h"

#include "core/config/public_address.h"
#include "core/di/service_locator.h"
#include "core/utils/url_launcher.h"
#include "features/attachments/data/upload_link_repository.h"
#include "features/public_pages/ui/browser_handoff_page.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

RoutePage handoffPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    const QUrl address = sl().get<PublicAddress>()->page(state.location.toString());
    auto *page = new BrowserHandoffPage(address,
                                        {.open = [](const QUrl &url) { return sl().get<UrlLauncher>()->open(url); },
                                         .goBack =
                                             [&router] {
                                                 // A pop that returns false falls back to the root
                                                 // route, so the button leads somewhere even without
                                                 // an earlier page.
                                                 if (!router.pop())
                                                     router.go(u"/"_s);
                                             }},
                                        parent);
    return RoutePage{.widget = page};
}

} // namespace

FeatureModule publicPagesModule()
{
    return {
        .name = u"public-pages"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The client and the public address are looked up only inside the maker, when the
                // repository is first asked for.
                registry.registerLazySingleton<UploadLinkRepository>([] {
                    return std::make_shared<UploadLinkRepository>(sl().get<supabase::Client>(),
                                                                  *sl().get<PublicAddress>());
                });
            },
        .routes = {{u"/financing/:sessionId"_s, u"financing"_s, false, handoffPage},
                   {u"/upload-success"_s, u"upload-success"_s, false, handoffPage},
                   {u"/upload/:type/:id"_s, u"upload"_s, false, handoffPage}},
    };
}

} // namespace korvan
