#pragma once

#include "features/targets/models/target_progress_model.h"

#include <functional>

class QWidget;

namespace korvan {

// The home card's tile of one category: what it still needs per day, or that it is taken, with the
// count so far; outside the store view a dimmed line gives the store's figures beside the member's.
[[nodiscard]] QWidget *pacingTile(const CategoryProgress &shown, const CategoryProgress *store, bool storeView,
                                  std::function<void()> onTap, QWidget *parent);

} // namespace korvan
