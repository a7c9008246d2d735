#pragma once

#include "core/data/record_columns.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan {

// A post-it note of a staff member: private, shared with named colleagues, or with the whole company.
struct NoteModel
{
    static inline const QString kDefaultColor = QStringLiteral("#FFF59D");

    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    QString createdBy;
    std::optional<QString> title;
    std::optional<QString> content;
    QString color = kDefaultColor;
    bool isPinned = false;
    bool isSharedAll = false;
    QString companyId;
    // Kept by the backend from the note's collaborator rows; read, never written.
    QStringList collaboratorIds;

    [[nodiscard]] static const Columns<NoteModel> &columns();

    // Not yet saved: no id, no dates, no text, the default colour, private.
    [[nodiscard]] static NoteModel empty(QString companyId, QString createdBy);

    // The colour as an opaque 0xFFRRGGBB value.
    [[nodiscard]] QColor displayColor() const;
    // Title and content both empty once trimmed.
    [[nodiscard]] bool isBlank() const;
    // The visibility rule: the creator, a collaborator, or anybody when shared with all.
    [[nodiscard]] bool isVisibleTo(const QString &staffId) const;

    bool operator==(const NoteModel &) const = default;
};

} // namespace korvan
