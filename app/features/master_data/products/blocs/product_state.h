#pragma once

#include "features/master_data/products/models/brand_model.h"
#include "features/master_data/products/models/model_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

enum class ProductStatus { initial, loading, success, error };

// What the model list is the answer to.
enum class ModelListKind { catalogue, brand, search };

// The catalogue as the whole program sees it: the brands, the models of the last list asked for (all,
// one brand's or a search's) with what they answer, the brand chosen on the products screen, and the last
// failure, which stays once set. A view shows the model list only when it answers the view's own question:
// the list another page left in the holder stays out of sight.
struct ProductState
{
    ProductStatus status = ProductStatus::initial;
    std::vector<BrandModel> brands;
    std::vector<ModelModel> models;
    ModelListKind modelsKind = ModelListKind::catalogue;
    // The brand's id for a brand's models, the text for a search's; empty for the catalogue.
    QString modelsKey;
    std::optional<BrandModel> selectedBrand;
    std::optional<QString> errorMessage;

    bool operator==(const ProductState &) const = default;
};

} // namespace korvan
