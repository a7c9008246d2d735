/*
 * Runs the version check a user asked for and reports how it ended, in a snack bar or in a
 * ManualUpdateDialog. It awaits checkUpdateOrFail() rather than the quiet check, so a failure
 * reaches the user as a message. The dialog gets a new UpdateCubit of its own, with the dialog's
 * wording.
 */
#include "core/update/update_prompt_helper.h"

#include "core/data/app_exception.h"
#include "core/di/service_locator.h"
#include "core/update/manual_update_dialog.h"
#include "core/update/update_cubit.h"
#include "core/update/version_check_service.h"
#include "core/update/version_text.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/snack_bar.h"

#include <supabase/client.h>

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kSnackDark(0xFF323232);
const QColor kGreen700(0xFF388E3C);
const QColor kRed700(0xFFD32F2F);

} // namespace

QCoro::Task<> UpdatePromptHelper::showManualUpdateCheck(QWidget *context)
{
    // The widget may be destroyed while the check is awaited; the pointer then turns null and the
    // coroutine ends without showing anything.
    const QPointer<QWidget> asker(context);
    SnackBar::show(context, u"Verifica aggiornamenti in corso..."_s, kSnackDark, SnackBarLead{.spinner = true},
                   std::chrono::seconds(2));
    const QString version = shortVersionString();
    const std::shared_ptr<supabase::Client> client = sl().get<supabase::Client>();
    std::optional<UpdateInfo> update;
    std::optional<QString> failure;
    try {
        update = co_await VersionCheckService(client).checkUpdateOrFail();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!asker)
        co_return;
    if (failure) {
        SnackBar::show(asker, u"Impossibile verificare gli aggiornamenti: "_s + *failure, kRed700,
                       SnackBarLead{.icon = KorvanIcon::error});
        co_return;
    }
    if (!update || update->type == UpdateType::none) {
        SnackBar::show(asker, u"Korvan è aggiornato all'ultima versione disponibile (%1)."_s.arg(version), kGreen700,
                       SnackBarLead{.icon = KorvanIcon::check});
        co_return;
    }
    // Takes down the bar announcing the check, which may still be up when the answer comes
    // quickly.
    if (SnackBar *bar = SnackBar::current(asker))
        bar->hide();
    auto *dialog = new ManualUpdateDialog(
        *update, version, std::make_shared<UpdateCubit>(client, UpdateCubit::kDialogTexts), programWindowOf(asker));
    deleteOnClose(dialog);
    // open() returns at once, so this coroutine ends while the dialog is still on screen.
    dialog->open();
}

} // namespace korvan
