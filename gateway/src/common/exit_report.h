#pragma once

namespace korvan::gateway {

// Whatever ends the gateway leaves its cause as a line of its log (standard error), so that no stop is silent: a
// signal (with the process that sent it, or the address of the fault), an exception nobody caught or another call of
// std::terminate, and exit() or quick_exit() called before main's own end. The process still ends as it would have
// (a signal ends it with that signal, so whoever waits for it sees the same status); a signal it inherited as ignored,
// such as SIGHUP under nohup, stays ignored. Installed once, at the start of main.
void reportEveryEnd();

// main's own end, with the code it returns; exit()'s report knows from it that the end was main's.
void reportEndOfMain(int code);

} // namespace korvan::gateway
