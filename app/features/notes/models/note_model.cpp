/*
 * Maps a note to its table columns and answers what follows from its fields: its display colour,
 * whether it is blank and who may see it. The column list drives both reading and writing, while
 * the visibility rule serves the repository's local filter.
 */
#include "features/notes/models/note_model.h"

#include "core/theme/hex_colour.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<NoteModel> &NoteModel::columns()
{
    using N = NoteModel;
    // Built once, on the first call, and shared by later callers, so the returned reference stays
    // valid.
    static const Columns<N> list{
        column::id(&N::id),
        column::dateTime(u"created_at"_s, &N::createdAt),
        // Written by the repository as the local wall-clock time of the save.
        column::dateTime(u"updated_at"_s, &N::updatedAt),
        column::requiredText(u"company_id"_s, &N::companyId),
        column::requiredText(u"created_by"_s, &N::createdBy),
        column::optionalText(u"title"_s, &N::title),
        column::optionalText(u"content"_s, &N::content),
        column::text(u"color"_s, &N::color, kDefaultColor),
        column::flag(u"is_pinned"_s, &N::isPinned, false),
        column::flag(u"is_shared_all"_s, &N::isSharedAll, false),
        column::readOnly(column::textList(u"collaborator_ids"_s, &N::collaboratorIds)),
    };
    return list;
}

NoteModel NoteModel::empty(QString companyId, QString createdBy)
{
    NoteModel note;
    note.companyId = std::move(companyId);
    note.createdBy = std::move(createdBy);
    return note;
}

QColor NoteModel::displayColor() const
{
    return opaqueColourOfHex(color);
}

bool NoteModel::isBlank() const
{
    // A missing text counts like an empty one: no title with a content of two spaces is blank, a
    // title of "a" is not.
    return title.value_or(QString()).trimmed().isEmpty() && content.value_or(QString()).trimmed().isEmpty();
}

bool NoteModel::isVisibleTo(const QString &staffId) const
{
    // The check for an empty id keeps a missing staff member from matching a note whose creator is
    // empty too. The company is not checked here; the queries narrow the notes to it.
    return isSharedAll || (!staffId.isEmpty() && (createdBy == staffId || collaboratorIds.contains(staffId)));
}

} // namespace korvan
