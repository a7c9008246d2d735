#pragma once

namespace korvan {

// The categories of an operation's detail lines, in their fixed order.
enum class OperationType {
    al,
    mnp,
    nip,
    unica,
    fwa,
    telepass,
    energy,
    fin,
    entertainment,
    cb,
    upselling,
    business,
    ricontatto,
    altro,
};

} // namespace korvan
