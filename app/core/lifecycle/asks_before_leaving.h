#pragma once

namespace korvan {

// A page that holds edits not yet written and asks about them before it is left, as its back button does. The
// program asks every such page the same before its window closes (core/root/program_closer.h).
class AsksBeforeLeaving
{
public:
    virtual ~AsksBeforeLeaving() = default;

    // Asks about the edits not yet written, when there are any, and starts what the answer chose: a save runs as
    // a unit of work, which the program waits for. False when the user chose to stay on the page.
    [[nodiscard]] virtual bool askBeforeClosingProgram() = 0;

protected:
    AsksBeforeLeaving() = default;
    AsksBeforeLeaving(const AsksBeforeLeaving &) = default;
    AsksBeforeLeaving &operator=(const AsksBeforeLeaving &) = default;
};

} // namespace korvan
