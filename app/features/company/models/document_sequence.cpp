/*
 * Ties a numbering row to its columns and formats a preview of a document number from prefix, year
 * and counter.
 */
#include "features/company/models/document_sequence.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<DocumentSequence> &DocumentSequence::columns()
{
    using S = DocumentSequence;
    static const Columns<S> list{
        column::requiredText(u"doc_type"_s, &S::docType),
        column::requiredInteger(u"next_value"_s, &S::nextValue),
        column::text(u"prefix"_s, &S::prefix),
    };
    return list;
}

QString documentNumberPreview(const QString &prefix, int year, qint64 number)
{
    const QString start = prefix.isEmpty() ? QString() : prefix + u'-';
    // rightJustified only pads and does not cut: 42 becomes "0042", while 12345 stays "12345".
    return start + QString::number(year) + u'-' + QString::number(number).rightJustified(4, u'0');
}

} // namespace korvan
