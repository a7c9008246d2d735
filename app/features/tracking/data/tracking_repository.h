#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "core/time/clock.h"
#include "features/tracking/models/tracking_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// Writes and reads the entries of tickets' timelines. Which entries a caller reaches is the database's
// rule: a read by parent names no company. Failures leave with the backend's own text.
class TrackingRepository final : public CoroutineOwner
{
public:
    // The clock stamps the entries it makes itself.
    explicit TrackingRepository(std::shared_ptr<supabase::Client> client,
                                std::shared_ptr<Clock> clock = Clock::system());

    [[nodiscard]] QCoro::Task<> logQuickEvent(QString companyId, QString message, QString parentId,
                                              TrackingType eventType, bool isInternal = true,
                                              std::optional<QString> staffId = {}) const;
    // Nothing is read back.
    [[nodiscard]] QCoro::Task<> logEvent(TrackingModel tracking) const;
    // A ticket's entries, newest first, with each writer's name.
    [[nodiscard]] QCoro::Task<std::vector<TrackingModel>> getTrackingsByParent(QString parentId) const;

    // An entry is read with its writer's name.
    static const QString kEntrySelect;

private:
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<Clock> m_clock;
    TableRepository<TrackingModel> m_trackings;
};

} // namespace korvan
