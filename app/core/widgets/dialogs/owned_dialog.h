#pragma once

#include "core/widgets/dialogs/dialog_waits.h"

#include <QDialog>
#include <QPointer>

#include <utility>

namespace korvan {

// A modal dialog made on the heap as a child of its page: the one way a page asks a question or opens a modal
// sheet and waits for it (scripts/stack_dialog_check.py refuses a dialog on the stack run with exec()). A page
// the router closes while the dialog waits in its own loop (its save ended, a remote change closed it) answers the
// dialog with nothing at once and is freed once the wait has returned (dialog_waits.h); a page deleted otherwise
// takes the dialog along with its other children (a dialog on the stack would then be freed twice). Else the dialog
// goes with this holder. After the wait the caller asks whether its page is still there before touching it.
template<typename D = QDialog>
class OwnedDialog final
{
public:
    template<typename... Args>
    explicit OwnedDialog(Args &&...args) : m_dialog(new D(std::forward<Args>(args)...))
    {
    }
    ~OwnedDialog() { delete m_dialog.data(); }
    OwnedDialog(const OwnedDialog &) = delete;
    OwnedDialog &operator=(const OwnedDialog &) = delete;

    D *operator->() const { return m_dialog.data(); }
    D &operator*() const { return *m_dialog; }
    [[nodiscard]] D *get() const { return m_dialog.data(); }

    // Shows the dialog and waits until it is closed, or gone with its page. True only when it was accepted, is
    // still there and its page was not closed meanwhile, so its fields can be read and the page used; a sheet whose
    // answer is what it did while open leaves it unread.
    bool run() { return waitForDialog(*m_dialog); }

private:
    QPointer<D> m_dialog;
};

} // namespace korvan
