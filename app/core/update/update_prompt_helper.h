#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace korvan {

// The check the user asks for, from the version label or the settings page: a snack bar while it runs,
// then either the green "up to date" bar, the dialog of the version found, or a red bar when the versions
// could not be read (a failure is never passed off as "up to date").
class UpdatePromptHelper final
{
public:
    static QCoro::Task<> showManualUpdateCheck(QWidget *context);
};

} // namespace korvan
