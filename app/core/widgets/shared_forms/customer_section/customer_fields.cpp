/*
 * Builds the options of a fiscal code or VAT number field, whose formatter deletes everything but
 * ASCII letters and digits: "RSS-MRA 80" becomes "RSSMRA80", with the case left as typed.
 */
#include "core/widgets/shared_forms/customer_section/customer_fields.h"

#include <QRegularExpression>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

KorvanTextFieldOptions fiscalCodeFieldOptions(QString label)
{
    static const QRegularExpression refused(u"[^A-Za-z0-9]"_s);
    return {.label = std::move(label),
            .prefixIcon = KorvanIcon::person,
            .inputFormatters = {[](const QString &text) { return QString(text).remove(refused); }},
            .capitalization = TextCapitalization::characters,
            .autocorrect = false};
}

} // namespace korvan
