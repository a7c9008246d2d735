#include "features/master_data/master_data_module.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule masterDataModule()
{
    return {
        .name = u"master-data"_s,
        // Until the register has its page, this entry leads to the not-found page.
        .menuEntries = {{.label = u"Prodotti"_s, .routeName = u"products"_s, .path = u"/master-data/products"_s,
                         .group = MenuGroup::masterData, .position = 30}},
    };
}

} // namespace korvan
