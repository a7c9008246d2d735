#include "core/utils/amount_parser.h"

#include <QRegularExpression>

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

std::optional<double> parseAmount(const QString &typed)
{
    QString text = typed;
    text.remove(u'€').remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
    if (text.contains(u','))
        text = text.remove(u'.').replace(u',', u'.');
    // Plain digits with at most one decimal point: no exponent, no "inf", no hexadecimal.
    static const QRegularExpression amount(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
    if (!amount.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString invalidAmountMessage()
{
    return u"Importo non valido"_s;
}

} // namespace korvan
