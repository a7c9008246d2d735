#pragma once

#include <optional>

namespace korvan {

// One field of a batch of edits: a value given replaces the field, none keeps it.
template<typename Field, typename Value>
void assignIfGiven(Field &field, const std::optional<Value> &value)
{
    if (value)
        field = *value;
}

} // namespace korvan
