#include "features/master_data/master_data_module.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule masterDataModule()
{
    return {
        .name = u"master-data"_s,
    };
}

} // namespace korvan
