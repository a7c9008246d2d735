#pragma once

#include "core/blocs/session/session_state.h"

#include <QWidget>

class QLabel;

namespace korvan {

// Stands where the routed application will go: it shows who is signed in, for which company and
// in which store, so that the start-up path can be seen working end to end.
class SessionOverview final : public QWidget
{
    Q_OBJECT
public:
    explicit SessionOverview(QWidget *parent = nullptr);

    void show(const SessionState &state);
    [[nodiscard]] QString text() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_details = nullptr;
};

} // namespace korvan
