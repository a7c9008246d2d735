#pragma once

// What other features use of the products: the model section of their forms, with the catalogue's holder and
// the quick new-product dialog. They include this, never the feature's ui or blocs folders.

#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/quick_product_dialog.h"
#include "features/master_data/products/ui/shared_model_section.h"
