/*
 * Adds up quotas through the member pointers of kCategoryQuotaFields, and gives the name and
 * initial to show for a member.
 */
#include "features/targets/ui/quota_rows.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

qint64 sumS1(const TargetMetrics &metrics)
{
    qint64 sum = 0;
    for (const CategoryQuotaFields &fields : kCategoryQuotaFields)
        sum += metrics.*fields.s1;
    return sum;
}

qint64 sumS2(const TargetMetrics &metrics)
{
    qint64 sum = 0;
    for (const CategoryQuotaFields &fields : kCategoryQuotaFields)
        sum += metrics.*fields.s2;
    return sum;
}

bool hasQuotas(const TargetMetrics &metrics)
{
    return sumS1(metrics) >= 1 || sumS2(metrics) > 0;
}

QString staffDisplayName(const std::optional<QString> &name)
{
    return name && !name->isEmpty() ? *name : u"Addetto"_s;
}

QString shareInitial(const QString &name)
{
    // staffDisplayName() never returns an empty name, so this fallback serves other callers; it
    // matches the initial of "Addetto".
    return name.isEmpty() ? u"A"_s : name.left(1).toUpper();
}

} // namespace korvan
