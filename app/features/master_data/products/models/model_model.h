#pragma once

#include "core/data/record.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvan {

// A row of models: a device of one brand. Models are switched off, never deleted.
struct ModelModel
{
    std::optional<QString> id;
    QString name;
    // "<brand> <model>", composed by the backend; a new model has it empty.
    QString nameWithBrand;
    QString brandId;
    bool isActive = true;
    std::optional<QDateTime> createdAt;

    [[nodiscard]] static const Columns<ModelModel> &columns();

    // What a picker reports and a form shows: the brand-and-model name, else the model's own.
    [[nodiscard]] QString displayName() const { return nameWithBrand.isEmpty() ? name : nameWithBrand; }

    bool operator==(const ModelModel &) const = default;
};

} // namespace korvan
