// The korvan program as the tests run it: the same program, plus the script driver and the start-up
// measurements, which the shipped program does not carry.
#include "korvan_program.h"
#include "startup_probe.h"
#include "top_level_window.h"
#include "ui_script_runner.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication application(argc, argv);
    using namespace korvan::host;
    return runKorvanProgram([&sinceStart](TopLevelWindow &window) {
        armStartupProbe(window, sinceStart);
        UiScriptRunner::startFromEnvironment(&window);
    });
}
