#include "features/home/home_module.h"

#include "features/home/ui/home_placeholder_page.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule homeModule()
{
    return {
        .name = u"home"_s,
        .routes = {{u"/"_s, u"home"_s, true,
                    [](AppRouter &router, const RouteState &, QWidget *parent) {
                        return RoutePage{.widget = new HomePlaceholderPage(router, parent)};
                    }}},
        .menuEntries = {{.label = u"Dashboard"_s, .routeName = u"home"_s, .path = u"/"_s, .position = 10,
                         .icon = KorvanIcon::dashboard}},
    };
}

} // namespace korvan
