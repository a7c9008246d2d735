#pragma once

class QLayout;

namespace korvan {

// Takes every item out of the layout; its widgets are hidden at once and deleted later, since the tap
// that asked for the new content may still be running inside one of them.
void emptyLayoutLater(QLayout &layout);

} // namespace korvan
