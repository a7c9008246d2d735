#pragma once

// The one seam between the host program and the application library: plain C, so that the host
// can find it by name at run time. Both sides build against this header.

extern "C" {

struct KorvanEngineArgs
{
    int argc; // arguments after the program path, UTF-8
    const char *const *argv;
    void *view;    // QWidget* the application fills with its UI
    void *plugins; // QObject* whose children are the host's plug-ins, found by object name
};

// Returns 0 once the application has been started on the caller's event loop.
typedef int (*KorvanAppEntry)(const KorvanEngineArgs *args);
}

#define KORVAN_APP_ENTRY_SYMBOL "korvan_app_main"
