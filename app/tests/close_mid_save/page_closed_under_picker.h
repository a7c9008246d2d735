#pragma once

#include <functional>

class QAbstractButton;
class QDialog;
class QWidget;

namespace korvan::testing {

class ClosingMidSave;

// Opens a picker or sheet of the page (open waits for it) and, once it waits, lets the router close the page under
// it, as the end of its save or a link opening another page does, and the held request go on. The picker goes with
// its page. One that outlives it is answered as a user would (answer, until it says it did), and the row fails: that
// answer would be used for a page that is gone. Opened from a list's click or a field's event filter, the Qt code
// that called the page reads itself again once the picker returns: freed under it, the sanitizer build stops there.
void closeThePageUnderItsPicker(ClosingMidSave &test, QWidget *page, const std::function<void()> &open,
                                const std::function<bool(QDialog &)> &answer);

// The answer to a sheet that outlived its page: closed with nothing.
bool closeWithNothing(QDialog &sheet);

// Opens a sheet of the page that does not wait (open returns it, shown) and lets the router close the page under it,
// as in closeThePageUnderItsPicker. The sheet goes with its page, freed with it; one that outlives it (a sheet of the
// page's window, which the page's closing neither hides nor answers) is closed with nothing, and the row fails.
void closeThePageUnderItsSheet(ClosingMidSave &test, const std::function<QDialog *()> &open);

// The page's button that asks "Chi sei?", with the page closed under the picker and its first member picked if
// the picker outlived the page.
void closeThePageUnderItsStaffPicker(ClosingMidSave &test, QWidget *page, QAbstractButton *button);

} // namespace korvan::testing
