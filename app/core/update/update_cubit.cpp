/*
 * Keeps the state of one update offer and carries out its installation. A verdict enters through
 * check(), run at the start of following and at each delivery of the table stream, or through
 * showVerdict(). Each change copies the current state, alters the copy and emits it whole. Code
 * that resumes after an await takes a new copy, because a check and an installation can overlap
 * and an older copy would undo what the other emitted.
 */
#include "core/update/update_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "core/update/version_check_service.h"

#include <supabase/client.h>
#include <supabase/stream.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// A mandatory verdict is shown even when dismissed is set, which matters when a postponed version
// later becomes mandatory.
bool UpdateState::isShown() const
{
    if (!verdict || verdict->type == UpdateType::none)
        return false;
    return verdict->type == UpdateType::mandatory || !dismissed;
}

bool UpdateState::canInstall() const
{
    return verdict && !verdict->installerSha256.isEmpty() && !automaticRefused;
}

std::optional<QString> UpdateState::shownError() const
{
    if (errorText)
        return errorText;
    if (verdict && verdict->installerSha256.isEmpty())
        return UpdateCubit::kNoChecksumText;
    return std::nullopt;
}

UpdateCubit::UpdateCubit(std::shared_ptr<supabase::Client> client, Check check, Install install, Texts texts,
                         QObject *parent)
    : Cubit(UpdateState{}, parent),
      m_client(std::move(client)),
      m_check(std::move(check)),
      m_install(std::move(install)),
      m_texts(std::move(texts))
{
}

// The service in the check is a temporary that is gone before its task ends, which works because
// its coroutines hold their own copies. The install lambda is a coroutine itself, so its service
// lives in the coroutine's frame until the download is over.
UpdateCubit::UpdateCubit(std::shared_ptr<supabase::Client> client, Texts texts)
    : UpdateCubit(
          client, [client] { return VersionCheckService(client).checkUpdate(); },
          [](QString link, QString sha256, AutoUpdateService::Progress progress) -> QCoro::Task<> {
              AutoUpdateService service;
              co_await service.downloadAndApplyUpdate(std::move(link), std::move(sha256), std::move(progress));
          },
          std::move(texts))
{
}

UpdateCubit::~UpdateCubit()
{
    stopRealtimeCheck();
}

void UpdateCubit::close()
{
    stopRealtimeCheck();
    Cubit::close();
}

// Stopping first keeps it to one stream at a time, however often this is called. On a closed cubit
// it starts nothing.
void UpdateCubit::startRealtimeCheck()
{
    stopRealtimeCheck();
    if (isClosed())
        return;
    // Does not wait for the stream to deliver. The rows a delivery brings are not used: it only
    // triggers check(), which asks m_check again.
    launch(check());
    m_stream = m_client->from(u"app_config"_s).stream({u"id"_s}).listen(this);
    // Every delivery of the table (the first one included) asks for a fresh verdict.
    connect(m_stream, &supabase::TableStream::data, this, [this] { launch(check()); });
    connect(m_stream, &supabase::TableStream::error, this,
            [](const QString &message) { logLine(u"Realtime version check stream error: "_s + message); });
}

// May be called repeatedly, as close() and the destructor both do. deleteLater() leaves the stream
// alive until control returns to the event loop, in case this runs inside one of its signals.
void UpdateCubit::stopRealtimeCheck()
{
    if (m_stream) {
        m_stream->cancel();
        m_stream->deleteLater();
    }
    m_stream = nullptr;
}

void UpdateCubit::lifecycleChanged(AppLifecycleState state)
{
    switch (state) {
    // Starting again includes an immediate check, so a change made while the stream was stopped is
    // picked up.
    case AppLifecycleState::resumed:
        startRealtimeCheck();
        break;
    case AppLifecycleState::paused:
    case AppLifecycleState::hidden:
        stopRealtimeCheck();
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached:
        break;
    }
}

QCoro::Task<> UpdateCubit::check()
{
    const std::optional<UpdateInfo> verdict = co_await m_check();
    UpdateState next = state();
    // A postponed version stays postponed while the table still names it: after postponing 1.5.0,
    // another verdict for 1.5.0 keeps dismissed, while one for 1.6.0 clears it. An empty verdict
    // leaves the flag alone.
    if (verdict && verdict->latestVersion != next.dismissedVersion)
        next.dismissed = false;
    // A different version (or installer) makes the last failure old news.
    if (verdict != next.verdict && !next.installing) {
        next.automaticRefused = false;
        next.errorText.reset();
    }
    next.verdict = verdict;
    emitState(std::move(next));
}

void UpdateCubit::showVerdict(UpdateInfo verdict)
{
    UpdateState next = state();
    next.verdict = std::move(verdict);
    emitState(std::move(next));
}

// Remembers the version together with the flag, since check() needs it to tell the same offer from
// a newer one.
void UpdateCubit::postpone()
{
    if (!state().verdict || state().verdict->type != UpdateType::optional || state().installing)
        return;
    UpdateState next = state();
    next.dismissed = true;
    next.dismissedVersion = next.verdict->latestVersion;
    emitState(std::move(next));
}

QCoro::Task<> UpdateCubit::install()
{
    // The installing flag is emitted before the first await, so a second click finds it set and
    // ends here.
    if (!state().verdict || state().verdict->downloadUrl.isEmpty() || state().installing || !state().canInstall())
        co_return;
    // A copy, because a check may replace the verdict in the state while the installation runs.
    const UpdateInfo verdict = *state().verdict;
    UpdateState starting = state();
    starting.installing = true;
    starting.errorText.reset();
    starting.progress = 0;
    starting.statusText = m_texts.starting;
    emitState(std::move(starting));

    const QPointer<UpdateCubit> self(this);
    // Handled after the try block, and the callback named before the await: GCC 12 destroys a coroutine's
    // temporaries twice when a handler returns or a lambda is built inside the await.
    std::optional<QString> failure;
    bool refused = false;
    // Goes through the QPointer rather than this, so a report arriving after the cubit is deleted
    // or closed is dropped.
    const AutoUpdateService::Progress report = [self](double progress, const QString &text) {
        if (!self || self->isClosed())
            return;
        UpdateState next = self->state();
        next.progress = progress;
        next.statusText = text;
        self->emitState(std::move(next));
    };
    try {
        co_await m_install(verdict.downloadUrl, verdict.installerSha256, report);
    } catch (const InstallerRefused &refusal) {
        // Only a refusal sets automaticRefused and so makes canInstall() false; after another
        // failure the user may try again.
        refused = true;
        failure = refusal.message();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // On success installing stays true, so the buttons do not come back and a further install()
    // does nothing.
    if (!failure)
        co_return;
    UpdateState failed = state();
    failed.installing = false;
    failed.automaticRefused = failed.automaticRefused || refused;
    failed.errorText = m_texts.failurePrefix + *failure;
    emitState(std::move(failed));
}

} // namespace korvan
