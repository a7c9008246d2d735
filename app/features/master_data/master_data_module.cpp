#include "features/master_data/master_data_module.h"

#include "features/master_data/hub/ui/master_data_hub_screen.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule masterDataModule()
{
    return {
        .name = u"master-data"_s,
        // The registers are children of the hub: going to one places the hub beneath it.
        .routes = {{.path = u"/master-data"_s,
                    .name = u"master-data"_s,
                    .inShell = true,
                    .build =
                        [](AppRouter &router, const RouteState &, QWidget *parent) {
                            return RoutePage{.widget = new MasterDataHubScreen(router, parent)};
                        },
                    .holdsPathsBelow = true}},
    };
}

} // namespace korvan
