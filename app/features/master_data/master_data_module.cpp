#include "features/master_data/master_data_module.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// Each register declares its own services, routes and menu entries in its module; what is left here is
// the hub's.
FeatureModule masterDataModule()
{
    return {
        .name = u"master-data"_s,
    };
}

} // namespace korvan
