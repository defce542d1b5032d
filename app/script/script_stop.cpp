#include "app/script/script_stop.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Set by the signal handler, read by the player and the watchdog: a lock-free atomic is what a
// handler may touch.
std::atomic<int> stopSignal{0};

void noteStopSignal(int signal) {
    stopSignal.store(signal);
}

// A shell reports a process ended by signal N as 128 + N; the player ends with the same status.
constexpr int EXIT_INTERRUPTED = 128 + SIGINT;
constexpr int EXIT_TERMINATED = 128 + SIGTERM;
constexpr int EXIT_TIMED_OUT = 1;

// How long the player has to end by itself before the watchdog ends the process, and how often
// the watchdog looks.
constexpr auto GRACE = std::chrono::milliseconds(500);
constexpr auto LOOK_EVERY = std::chrono::milliseconds(50);

std::string secondsText(double seconds) {
    std::ostringstream text;
    text << seconds << (seconds == 1 ? " second" : " seconds");
    return text.str();
}

void restore(int signal, void (*handler)(int)) {
    std::signal(signal, handler == SIG_ERR ? SIG_DFL : handler);
}

} // namespace

ScriptGuard::ScriptGuard(std::optional<double> timeLimitSeconds) : limitSeconds(timeLimitSeconds) {
    stopSignal.store(0);
    previousInterrupt = std::signal(SIGINT, noteStopSignal);
    previousTerminate = std::signal(SIGTERM, noteStopSignal);
    if (limitSeconds)
        deadline = Clock::now() +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*limitSeconds));
    watchdog = std::thread([this] { watch(); });
}

ScriptGuard::~ScriptGuard() {
    {
        const std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    wake.notify_all();
    watchdog.join();
    restore(SIGINT, previousInterrupt);
    restore(SIGTERM, previousTerminate);
}

std::optional<ScriptStopped> ScriptGuard::reason() const {
    switch (stopSignal.load()) {
    case SIGINT: return ScriptStopped("stopped by SIGINT", EXIT_INTERRUPTED);
    case SIGTERM: return ScriptStopped("stopped by SIGTERM", EXIT_TERMINATED);
    default: break;
    }
    if (deadline && Clock::now() >= *deadline)
        return ScriptStopped("the script ran longer than its time limit of " + secondsText(*limitSeconds) +
                                 " (--script-timeout)",
                             EXIT_TIMED_OUT);
    return std::nullopt;
}

void ScriptGuard::check() const {
    if (const auto why = reason()) throw *why;
}

// Ends the process when the player has not ended by itself GRACE after the stop was due.
void ScriptGuard::watch() {
    std::unique_lock<std::mutex> guard(lock);
    std::optional<Clock::time_point> due;
    while (!finished) {
        wake.wait_for(guard, LOOK_EVERY);
        if (finished) return;
        const auto why = reason();
        if (!why) continue;
        if (!due) due = Clock::now();
        if (Clock::now() - *due < GRACE) continue;
        if (!told) {
            std::fprintf(stderr, "kestrin: %s\n", why->what());
            std::fflush(stderr); // standard error may be buffered, and _Exit flushes nothing
        }
        std::_Exit(why->status);
    }
}
