#include "core/widgets/dialogs/dialog_waits.h"

#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace korvan {

namespace {

// A dialog waiting in its loop; ended once a page it lies within was closed.
struct Waiting
{
    QPointer<QDialog> dialog;
    bool ended = false;
};

// Only the GUI thread runs dialogs and closes pages.
struct Waits
{
    // Outermost first.
    std::vector<Waiting *> running;
    std::vector<QPointer<QObject>> toFree;
    // Closed pages not freed yet: a dialog within one does not open.
    std::vector<QPointer<QWidget>> closedPages;
};

Waits &waits()
{
    static Waits all;
    return all;
}

bool liesWithin(const QObject *object, const QObject *ancestor)
{
    for (; object; object = object->parent())
        if (object == ancestor)
            return true;
    return false;
}

void forgetFreedPages()
{
    std::erase_if(waits().closedPages, [](const QPointer<QWidget> &page) { return page.isNull(); });
}

bool withinAClosedPage(const QObject *object)
{
    forgetFreedPages();
    return std::any_of(waits().closedPages.begin(), waits().closedPages.end(),
                       [object](const QPointer<QWidget> &page) { return liesWithin(object, page); });
}

} // namespace

bool waitForDialog(QDialog &dialog)
{
    Waiting wait{.dialog = &dialog, .ended = withinAClosedPage(&dialog)};
    if (wait.ended)
        return false;
    waits().running.push_back(&wait);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    std::erase(waits().running, &wait);
    if (waits().running.empty()) {
        // Posted from here, the deletions wait for the loop beneath the frames that opened this dialog.
        for (const QPointer<QObject> &object : std::exchange(waits().toFree, {}))
            if (object)
                object->deleteLater();
    }
    return accepted && wait.dialog && !wait.ended;
}

void closePage(QWidget *page)
{
    if (!page)
        return;
    page->hide();
    forgetFreedPages();
    waits().closedPages.emplace_back(page);
    for (Waiting *wait : waits().running) {
        if (wait->dialog && liesWithin(wait->dialog, page)) {
            wait->ended = true;
            wait->dialog->done(QDialog::Rejected);
        }
    }
    // A sheet opened beside the page without waiting (it shows while the page stays open) leaves with it.
    for (QWidget *child : page->findChildren<QWidget *>())
        if (child->isWindow())
            child->hide();
    freeOnceNoDialogWaits(page);
}

void freeOnceNoDialogWaits(QObject *object)
{
    if (!object)
        return;
    if (waits().running.empty())
        object->deleteLater();
    else
        waits().toFree.emplace_back(object);
}

} // namespace korvan
