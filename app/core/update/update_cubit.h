#pragma once

#include "core/blocs/cubit.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/update/auto_update_service.h"
#include "core/update/update_info.h"

#include <QPointer>

#include <QString>
#include <supabase/stream.h>

#include <functional>
#include <memory>
#include <optional>

namespace supabase {
class Client;
}

namespace korvan {

struct UpdateState
{
    std::optional<UpdateInfo> verdict;
    bool dismissed = false;
    std::optional<QString> dismissedVersion;
    bool installing = false;
    double progress = 0;
    QString statusText;
    std::optional<QString> errorText;
    // The downloaded installer failed its checksum (or the link was not https): only the browser is left.
    bool automaticRefused = false;

    // Whether the layer covers the program: a mandatory verdict, or an optional one not postponed.
    [[nodiscard]] bool isShown() const;
    // Whether "AGGIORNA ORA" may start an installation: only with a published checksum that was not refused.
    [[nodiscard]] bool canInstall() const;
    // The sentence in the red box: the last failure, else why only the manual download is offered.
    [[nodiscard]] std::optional<QString> shownError() const;
    bool operator==(const UpdateState &) const = default;
};

// An update offered to the user and its automatic installation. The overlay's instance follows `app_config`
// (a verdict at start, on every change while the program is in the foreground, and on every return to it) and
// lets an optional version be postponed; the manual check's dialog gives its instance the verdict it found.
// The two speak of the installation in their own words.
class UpdateCubit final : public Cubit<UpdateState>
{
    Q_OBJECT
public:
    using Check = std::function<QCoro::Task<std::optional<UpdateInfo>>()>;
    using Install = std::function<QCoro::Task<>(QString link, QString sha256, AutoUpdateService::Progress)>;

    struct Texts
    {
        QString starting;
        QString failurePrefix;
    };
    static inline const Texts kOverlayTexts{QStringLiteral("Avvio aggiornamento in corso..."),
                                            QStringLiteral("Errore durante l'aggiornamento automatico: ")};
    static inline const Texts kDialogTexts{QStringLiteral("Avvio aggiornamento..."),
                                           QStringLiteral("Errore durante l'aggiornamento: ")};

    UpdateCubit(std::shared_ptr<supabase::Client> client, Check check, Install install, Texts texts,
                QObject *parent = nullptr);
    // With this build's version check and installer.
    UpdateCubit(std::shared_ptr<supabase::Client> client, Texts texts);
    ~UpdateCubit() override;

    static inline const QString kNoChecksumText = QStringLiteral(
        "Questo aggiornamento non può essere installato automaticamente: manca l'impronta SHA-256 del file. "
        "Scaricalo manualmente dal browser.");

    // Stops any running stream, checks at once and follows the table's changes.
    void startRealtimeCheck();
    void stopRealtimeCheck();
    [[nodiscard]] bool isFollowing() const { return m_stream != nullptr; }
    // Resumed starts the realtime check again; paused and hidden stop it; the rest changes nothing.
    void lifecycleChanged(AppLifecycleState state);

    QCoro::Task<> check();
    // The verdict found elsewhere (the manual check).
    void showVerdict(UpdateInfo verdict);
    // "PIÙ TARDI" and "Chiudi e rimanda".
    void postpone();
    // "AGGIORNA ORA".
    QCoro::Task<> install();

    void close() override;

private:
    std::shared_ptr<supabase::Client> m_client;
    Check m_check;
    Install m_install;
    Texts m_texts;
    QPointer<supabase::TableStream> m_stream;
};

} // namespace korvan
