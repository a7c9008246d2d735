// The korvan program as the tests run it: the same program, plus the script driver and the start-up
// measurements, which the shipped program does not carry.
#include "korvan_program.h"
#include "startup_probe.h"
#include "top_level_window.h"
#include "ui_script_runner.h"

#include <pictures/picture_limits.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    using namespace korvan::host;
    const qint64 mainStartedAtUs = monotonicMicroseconds();
    korvan::pictures::limitJpegWorkingMemory();
    QApplication application(argc, argv);
    return runKorvanProgram([mainStartedAtUs](TopLevelWindow &window) {
        armStartupProbe(window, mainStartedAtUs);
        UiScriptRunner::startFromEnvironment(&window);
    });
}
