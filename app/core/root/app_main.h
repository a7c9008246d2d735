#pragma once

#include <QUrl>

#include <qcoro/qcorotask.h>

class QWidget;

namespace korvan {

// The application's start: logging handlers, .env, registry, start address, then the root screen
// inside view. Returns when the UI has been started, or earlier, leaving view empty, when the
// configuration could not be loaded.
QCoro::Task<> runApplication(QWidget *view, QUrl startAddress = {});

} // namespace korvan
