#include "core/data/app_exception.h"

#include <supabase/exceptions.h>

namespace korvan {

QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const AppException *>(&error))
        return QStringLiteral("Exception: ") + own->message();
    if (const auto *backend = dynamic_cast<const supabase::Exception *>(&error))
        return backend->message();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Errore sconosciuto");
    }
}

} // namespace korvan
