/*
 * Turns a role into its stored text and back, with user as the fallback both ways.
 */
#include "features/master_data/staff/models/system_role.h"

namespace korvan {

QString systemRoleName(SystemRole role)
{
    switch (role) {
    case SystemRole::admin:
        return QStringLiteral("admin");
    case SystemRole::manager:
        return QStringLiteral("manager");
    case SystemRole::user:
        break;
    }
    return QStringLiteral("user");
}

SystemRole systemRoleFromString(const std::optional<QString> &text)
{
    // The user role needs no comparison because it is the fallback; "Admin" with a capital also
    // ends there.
    for (const SystemRole role : {SystemRole::admin, SystemRole::manager})
        if (text && *text == systemRoleName(role))
            return role;
    return SystemRole::user;
}

} // namespace korvan
