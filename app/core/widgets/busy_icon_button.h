#pragma once

class QAbstractButton;

namespace korvan {

// A button that, while busy, is disabled and shows a spinner, in the colour of its text, where its icon stands;
// its text stays. The icon comes back when it is no longer busy.
void setButtonIconBusy(QAbstractButton *button, bool busy);
// Whether the button shows its spinner where its icon stands.
[[nodiscard]] bool isButtonIconBusy(const QAbstractButton &button);

} // namespace korvan
