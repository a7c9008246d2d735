#pragma once

#include <functional>

class QString;
class QWidget;

namespace korvan {

// How the sheets a page opens without waiting live and go: with the page they are opened for, and, when they delete
// themselves, never inside a dialog's loop (dialog_waits.h). Defined beside the dialogs' waits, whose loops they watch.

// A sheet opened without waiting (a form, a viewer, a picker, a menu) that is deleted once it is closed, as
// Qt::WA_DeleteOnClose deletes it, but never inside a dialog's loop: closed while a dialog waits (its save ended under
// a question of its own, or of a viewer within it), it is closed as a page is, its waiting dialogs answered with
// nothing and its windows hidden, and it is freed once no dialog waits. Every sheet that deletes itself does so here
// (scripts/stack_dialog_check.py refuses Qt::WA_DeleteOnClose set anywhere else).
void deleteOnClose(QWidget *sheet);

// Marks a widget the router opened as a page, for pageOf.
void markAsPage(QWidget *page);

// Marks the widget the router shows its pages in: what lies in it outside every page (the frame's menu, the content
// itself) belongs to no page, and pageOf refuses it.
void markAsPageHolder(QWidget *holder);

// What a sheet opened from the widget is parented to, so that it goes with the page it is opened for: the nearest of
// the widget and its ancestors that is a page the router opened, or a window (a sheet itself, or a page opened
// without the router). Closing the page then hides the sheet, answers its waiting dialogs and frees it.
// A widget in the router's content but in none of its pages is the program's own mistake: a sheet opened there would
// stay over whatever page comes next. It is told to the handler below, and the sheet opens over the program's window,
// since an exception cannot leave the click that opened it without ending the program.
[[nodiscard]] QWidget *pageOf(QWidget *widget);

// Hears of a widget of no page asked for its page, in words naming the widget. By default the log's warning; the tests
// make it a failure. Answers the handler it replaces; an empty one puts the log's back.
using WidgetOfNoPageHandler = std::function<void(const QString &what)>;
WidgetOfNoPageHandler handleWidgetsOfNoPage(WidgetOfNoPageHandler handler);

// What a dialog of the whole program (the update prompt, the close's question) is parented to: the program's window
// the widget stands in, above every page and sheet, so that it stays whichever page closes.
[[nodiscard]] QWidget *programWindowOf(QWidget *widget);

} // namespace korvan
