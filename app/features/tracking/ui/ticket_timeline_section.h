#pragma once

#include "features/tracking/models/tracking_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QScrollArea;

namespace korvan {

class TrackingCubit;

// The day and time of a timeline entry as the card shows it, "05/03 - 09:07", in local time.
[[nodiscard]] QString timelineTimeText(const QDateTime &createdAt);

// The timeline card of a stored ticket: a composer for notes, internal or for the customer, above the
// ticket's entries, newest first, which it asks the page's timeline holder to read as it is made.
class TicketTimelineSection final : public QWidget
{
    Q_OBJECT
public:
    TicketTimelineSection(std::shared_ptr<TrackingCubit> timeline, QString ticketId, QWidget *parent = nullptr);

    static constexpr int kListMaxHeight = 400;

private:
    void submit();
    void showVisibility();
    void showEntries();

    std::shared_ptr<TrackingCubit> m_timeline;
    QString m_ticketId;
    QLineEdit *m_field = nullptr;
    QToolButton *m_send = nullptr;
    QCheckBox *m_internal = nullptr;
    QLabel *m_visibilityIcon = nullptr;
    QLabel *m_visibilityText = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_entries = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_loading = nullptr;
};

} // namespace korvan
