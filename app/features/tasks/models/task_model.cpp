/*
 * Maps a row of tasks to a TaskModel and back through one shared column list. Staff references and
 * the assignee list replace parts of the ready-made columns, because their database form differs
 * from the field. Reading takes whole staff members from embedded rows, while writing sends their
 * ids.
 */
#include "features/tasks/models/task_model.h"

#include "core/data/row_reader.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A staff member embedded under `embed` and named by its id in `key`: read from the embed, written as
// the id only when there is a member.
Column<TaskModel> staffReference(const QString &key, const QString &embed,
                                 std::optional<StaffMemberModel> TaskModel::*member)
{
    Column<TaskModel> column = column::embeddedOne(embed, member);
    // The helper's column describes an embed; the data kind and the new key turn it into one that
    // is written as well, under created_by_id instead of creator, for example.
    column.kind = Column<TaskModel>::Kind::data;
    column.read = [key, embed, member](TaskModel &task, const QJsonObject &row) {
        const QJsonValue value = row.value(embed);
        // Both the id and the embedded object must be there: an id whose embed came back null
        // gives no member.
        task.*member = row::optionalText(row, key) && value.isObject()
                           ? std::optional(readRecord<StaffMemberModel>(value.toObject()))
                           : std::nullopt;
    };
    column.write = [member](const TaskModel &task) -> std::optional<QJsonValue> {
        const auto &staff = task.*member;
        // nullopt leaves the key out, which differs from a JSON null: a task read without its
        // updater says nothing about updated_by_id when it is written.
        if (!staff || !staff->id)
            return std::nullopt;
        return QJsonValue(*staff->id);
    };
    column.key = key;
    return column;
}

Column<TaskModel> assignees()
{
    Column<TaskModel> column = column::textList(u"assigned_to_ids"_s, &TaskModel::assignedToIds);
    // An empty list is written as null, not as an empty array.
    column.write = [](const TaskModel &task) {
        return std::optional(task.assignedToIds.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                          : QJsonValue(QJsonArray::fromStringList(task.assignedToIds)));
    };
    return column;
}

} // namespace

const Columns<TaskModel> &TaskModel::columns()
{
    using R = TaskModel;
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. store_id is not wrapped in omittedWhenNull as company_id is: its null means a
    // company-wide task and must be written when a store task becomes global.
    static const Columns<R> list{
        column::id(&R::id),
        column::omittedWhenNull(column::optionalText(u"company_id"_s, &R::companyId)),
        column::text(u"title"_s, &R::title),
        column::omittedWhenNull(column::optionalText(u"description"_s, &R::description)),
        assignees(),
        column::linked(u"task_assignments"_s, u"assignee"_s, &R::assignedStaff),
        staffReference(u"created_by_id"_s, u"creator"_s, &R::creator),
        column::instant(u"due_date"_s, &R::dueDate),
        column::enumeration(u"status"_s, &R::status, &taskStatusFromText, &taskStatusText),
        column::readOnly(column::instant(u"created_at"_s, &R::createdAt)),
        column::optionalText(u"store_id"_s, &R::storeId),
        staffReference(u"updated_by_id"_s, u"updater"_s, &R::updater),
    };
    return list;
}

} // namespace korvan
