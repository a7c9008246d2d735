#include "core/widgets/dialogs/dialog_waits.h"

#include "core/widgets/dialogs/sheet_lifetime.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QString>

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

const char *const kPageMark = "korvanRoutedPage";
const char *const kPageHolderMark = "korvanPageHolder";

// Holds back the deletion a closed sheet posts for itself while a dialog waits. The sheet may be closed inside the
// loop of a dialog opened by something within it (a viewer's question, whose frames read the viewer again once it
// returns): deleted there, it would take those frames' widgets along.
class SheetDeletion final : public QObject
{
public:
    explicit SheetDeletion(QWidget *sheet) : QObject(sheet), m_sheet(sheet) { sheet->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_sheet || event->type() != QEvent::DeferredDelete || waits().running.empty())
            return false;
        closePage(m_sheet);
        return true;
    }

private:
    QWidget *m_sheet;
};

// In a shop the sheet opens all the same; the log keeps what went wrong.
void logWidgetOfNoPage(const QString &what)
{
    qWarning().noquote() << what;
}

WidgetOfNoPageHandler &widgetOfNoPageHandler()
{
    static WidgetOfNoPageHandler handler = logWidgetOfNoPage;
    return handler;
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

void deleteOnClose(QWidget *sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    new SheetDeletion(sheet);
}

void markAsPage(QWidget *page)
{
    if (page)
        page->setProperty(kPageMark, true);
}

void markAsPageHolder(QWidget *holder)
{
    if (holder)
        holder->setProperty(kPageHolderMark, true);
}

WidgetOfNoPageHandler handleWidgetsOfNoPage(WidgetOfNoPageHandler handler)
{
    return std::exchange(widgetOfNoPageHandler(),
                         handler ? std::move(handler) : WidgetOfNoPageHandler(logWidgetOfNoPage));
}

QWidget *pageOf(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->property(kPageMark).toBool())
            return at;
        if (at->property(kPageHolderMark).toBool()) {
            widgetOfNoPageHandler()(
                QStringLiteral("no page holds the %1 \"%2\" a sheet was opened for: it opens over "
                               "the program's window")
                    .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName()));
            return programWindowOf(widget);
        }
        if (at->isWindow())
            return at;
    }
    return nullptr;
}

QWidget *programWindowOf(QWidget *widget)
{
    QWidget *top = widget;
    while (top && top->parentWidget())
        top = top->parentWidget();
    return top;
}

} // namespace korvan
