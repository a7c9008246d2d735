/*
 * Shows one given update in a modal dialog and lets the user install it, open its link or put it
 * off. The dialog hands its update to the shared cubit, then redraws its card on each change the
 * cubit announces. Whether the update is mandatory, its version and its link come from the
 * dialog's own copy; progress, errors and the install button come from the cubit's state.
 */
#include "core/update/manual_update_dialog.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme_context.h"
#include "core/update/update_card.h"
#include "core/update/update_cubit.h"
#include "core/widgets/dialogs/dialog_frame.h"

#include <QDesktopServices>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

ManualUpdateDialog::ManualUpdateDialog(UpdateInfo update, QString installedVersion, std::shared_ptr<UpdateCubit> cubit,
                                       QWidget *parent)
    : QDialog(parent),
      m_update(std::move(update)),
      m_installedVersion(std::move(installedVersion)),
      m_cubit(std::move(cubit))
{
    setObjectName(u"manualUpdateDialog"_s);
    setModal(true);
    setWindowTitle(m_update.type == UpdateType::mandatory ? u"Aggiornamento Obbligatorio"_s
                                                          : u"Nuova Versione Disponibile"_s);
    setMaximumWidth(400);
    // Only an optional update may be left for later, a click beside it too.
    if (m_update.type == UpdateType::optional)
        closeOnClickOutside(*this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    m_card = new UpdateCard(UpdateCard::Buttons::row, this);
    column->addWidget(m_card);

    const std::shared_ptr<UpdateCubit> holder = m_cubit;
    connect(m_card, &UpdateCard::installClicked, this, [holder] { launch(holder->install()); });
    // Postponing goes through the override of reject() below, the same way out as Escape and the
    // window's close button, so one test covers them all.
    connect(m_card, &UpdateCard::postponeClicked, this, &QDialog::reject);
    connect(m_card, &UpdateCard::browserClicked, this,
            [this] { QDesktopServices::openUrl(QUrl(m_update.downloadUrl)); });
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    // The connection is made first, so a change caused by showVerdict is already drawn; the
    // render() after it fills the card even when the state did not change.
    m_cubit->showVerdict(m_update);
    render();
}

void ManualUpdateDialog::reject()
{
    // Only an optional update may be left for later; the installation then goes on unseen.
    if (m_update.type == UpdateType::optional)
        QDialog::reject();
}

void ManualUpdateDialog::render()
{
    const UpdateState &state = m_cubit->state();
    const bool mandatory = m_update.type == UpdateType::mandatory;
    // The colour is written into the markup as #rrggbb, so a change of theme reaches the text only
    // with the next render.
    const QString primary = KorvanThemeContext::of(this).theme().scheme.primary.name();
    // The call with several strings replaces all places in one pass, so a percent sign inside a
    // version is not taken for another placeholder.
    const QString message =
        u"Versione installata: <b>%1</b><br>Nuova versione disponibile: <b style=\"color:%2\">v%3</b><br><br>%4"_s.arg(
            m_installedVersion.toHtmlEscaped(), primary, m_update.latestVersion.toHtmlEscaped(),
            mandatory ? u"La versione attuale non è più supportata. Aggiorna all'ultima versione per continuare a "
                        "lavorare."_s
                      : u"Vuoi scaricare e installare l'aggiornamento adesso?"_s);
    // The browser is offered only once an error is shown; a mandatory update gets no postpone
    // button.
    m_card->show({.mandatory = mandatory,
                  .markup = message,
                  .error = state.shownError(),
                  .installing = state.installing,
                  .progress = state.progress,
                  .status = state.statusText,
                  .canInstall = state.canInstall(),
                  .canPostpone = !mandatory,
                  .offersBrowser = state.shownError().has_value()});
}

} // namespace korvan
