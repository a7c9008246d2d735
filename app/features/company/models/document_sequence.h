#pragma once

#include "core/data/record.h"

#include <QString>

namespace korvan {

// A row of document_sequences: the prefix and the next number of one kind of document of the company
// (the repository adds the company when it writes the row).
struct DocumentSequence
{
    QString docType;
    qint64 nextValue = 1;
    QString prefix;

    [[nodiscard]] static const Columns<DocumentSequence> &columns();

    bool operator==(const DocumentSequence &) const = default;
};

// The number the backend issues next, as the settings preview it: "TCK-2026-0007"; an empty prefix
// starts with the year, a number wider than four digits is shown whole.
[[nodiscard]] QString documentNumberPreview(const QString &prefix, int year, qint64 number);

} // namespace korvan
