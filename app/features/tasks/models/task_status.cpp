/*
 * Translates a task status between its stored text, its enum value and its Italian label. Reading
 * accepts any text, so an unknown one such as "archived" becomes open and would be written back as
 * "open".
 */
#include "features/tasks/models/task_status.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

TaskStatus taskStatusFromText(const std::optional<QString> &text)
{
    if (text == u"in_progress"_s)
        return TaskStatus::inProgress;
    if (text == u"completed"_s)
        return TaskStatus::completed;
    return TaskStatus::open;
}

QString taskStatusText(TaskStatus status)
{
    switch (status) {
    case TaskStatus::inProgress:
        return u"in_progress"_s;
    case TaskStatus::completed:
        return u"completed"_s;
    case TaskStatus::open:
        break;
    }
    // Open is answered after the switch, so the function returns a text for a value outside the
    // enumerators too.
    return u"open"_s;
}

QString taskStatusLabel(TaskStatus status)
{
    switch (status) {
    case TaskStatus::inProgress:
        return u"In Lavorazione"_s;
    case TaskStatus::completed:
        return u"Completato"_s;
    case TaskStatus::open:
        break;
    }
    return u"Da Iniziare"_s;
}

} // namespace korvan
