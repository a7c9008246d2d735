#pragma once

#include "core/blocs/cubit.h"
#include "core/data/table_repository.h"
#include "core/time/clock.h"
#include "features/tracking/models/tracking_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace korvan {

class TrackingRepository;

// What the timeline holder reads and writes through: the repository in the program, fakes in tests.
struct TrackingSources
{
    std::function<QCoro::Task<std::vector<TrackingModel>>(QString parentId)> load;
    std::function<QCoro::Task<>(TrackingModel entry)> log;

    [[nodiscard]] static TrackingSources of(std::shared_ptr<TrackingRepository> repository);
};

struct TrackingState
{
    bool isLoading = false;
    // Newest first.
    QList<TrackingModel> trackings;

    bool operator==(const TrackingState &) const = default;
};

// The timeline of one ticket page, made by its route and gone with it, so that a page never shows the entries
// of a ticket shown before. Notes are written for the session's company at the moment of the write, never for
// one kept from an earlier sign-in.
class TrackingCubit final : public Cubit<TrackingState>
{
    Q_OBJECT
public:
    TrackingCubit(TrackingSources access, CompanyIdSource companyId, std::shared_ptr<Clock> clock = Clock::system(),
                  QObject *parent = nullptr);

    // A failed read leaves the holder loading and reaches the caller.
    QCoro::Task<> loadTrackings(QString parentId);
    // A typed note, written without a staff member, then the timeline read again. A failed write reaches
    // the caller and reads nothing.
    QCoro::Task<> addTimelineEvent(bool isInternal, QString message, QString parentId);

private:
    TrackingSources m_sources;
    CompanyIdSource m_companyId;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvan
