#pragma once

class QDialog;
class QObject;
class QWidget;

namespace korvan {

// A dialog's wait runs an event loop of its own under the frames that opened it: a page's method and, beneath it,
// the Qt widget whose signal or event called that method (a list's click, a combo box's choice, an event filter),
// which reads itself again once the call returns. Whatever a page's closing frees must not be freed inside that loop,
// or those frames read freed memory. So the router closes its pages here: a closed page is out of sight at once, the
// dialogs within it that wait are answered with nothing at once, and it is freed once no dialog waits any more, in the
// loop that ran before the outermost wait began.

// Shows the dialog and waits until it is closed: true only when it was accepted, is still there, and no page it lies
// within was closed meanwhile. A dialog within a page already closed does not open, and answers false.
[[nodiscard]] bool waitForDialog(QDialog &dialog);

// Closes a page the router took away (its state holders closed already): it hides, its windows with it, the dialogs
// within it that wait are answered with nothing, and it is freed once no dialog waits.
void closePage(QWidget *page);

// Frees the object once no dialog waits: deleteLater at once when none does, else once the outermost wait returned.
void freeOnceNoDialogWaits(QObject *object);

} // namespace korvan
