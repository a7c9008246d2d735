#include "korvan_program.h"

#include <pictures/picture_limits.h>

#include <QApplication>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

namespace {

// Under a debugger started from no console, diagnostics still need somewhere to go.
void attachDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace
#endif

int main(int argc, char *argv[])
{
    // The file tiles decode photos that the stack may have refused to preview: their decoder gets the stack's limit,
    // set while this is the only thread.
    korvan::pictures::limitJpegWorkingMemory();
#ifdef Q_OS_WIN
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        attachDebugConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    QApplication application(argc, argv);
    const int exitCode = korvan::host::runKorvanProgram();
#ifdef Q_OS_WIN
    CoUninitialize();
#endif
    return exitCode;
}
