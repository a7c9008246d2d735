/*
 * Gives each kind of document its stored key, title and default prefix, and finds the kind again
 * from a key.
 */
#include "features/company/models/document_type.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString documentTypeKey(DocumentType type)
{
    // Whatever is not a ticket takes the second text, here and in the two functions below, so a
    // third kind needs its own branch in all three.
    return type == DocumentType::ticket ? u"ticket"_s : u"tickets_shipping"_s;
}

QString documentTypeLabel(DocumentType type)
{
    return type == DocumentType::ticket ? u"Ticket"_s : u"DDT (Documento di Trasporto)"_s;
}

QString documentTypeDefaultPrefix(DocumentType type)
{
    return type == DocumentType::ticket ? u"TCK"_s : u"DDT"_s;
}

std::optional<DocumentType> documentTypeFromKey(const QString &key)
{
    // Compares with documentTypeKey itself, so the two directions cannot drift apart; the match is
    // case-sensitive.
    for (const DocumentType type : kDocumentTypes)
        if (documentTypeKey(type) == key)
            return type;
    return std::nullopt;
}

} // namespace korvan
