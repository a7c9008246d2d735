#pragma once

#include "features/master_data/products/models/brand_model.h"
#include "features/master_data/products/models/model_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

enum class ProductStatus { initial, loading, success, error };

// The catalogue as the whole program sees it: the brands, the models of the last list asked for (all,
// one brand's or a search's), the brand chosen on the products screen, and the last failure, which
// stays once set.
struct ProductState
{
    ProductStatus status = ProductStatus::initial;
    std::vector<BrandModel> brands;
    std::vector<ModelModel> models;
    std::optional<BrandModel> selectedBrand;
    std::optional<QString> errorMessage;

    bool operator==(const ProductState &) const = default;
};

} // namespace korvan
