#include "core/root/app_main.h"
#include "core/root/engine_entry.h"

#include <QWidget>

// The host finds this by name in the library it loads from its data folder. The arguments are
// handed over but the application has no use for them.
extern "C" Q_DECL_EXPORT int korvan_app_main(const KorvanEngineArgs *args)
{
    if (!args || !args->view)
        return 1;
    korvan::runApplication(static_cast<QWidget *>(args->view));
    return 0;
}
