#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

namespace korvan {

// A modal dialog made on the heap as a child of its page. A page closed while the dialog waits in its
// own loop takes the dialog along with its other children (a dialog on the stack would then be freed
// twice); otherwise the dialog goes with this holder.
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

    // True only when the dialog was accepted and is still there, so its fields can be read.
    [[nodiscard]] bool accepted() { return m_dialog->exec() == QDialog::Accepted && m_dialog; }

private:
    QPointer<D> m_dialog;
};

} // namespace korvan
