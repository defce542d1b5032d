#pragma once
// Ends a script that must not go on: SIGINT or SIGTERM (Ctrl+C, kill), or its time limit
// (kestrin --script-timeout). The player asks between passes of the main loop and between lines,
// and ends cleanly. A pass or a read that does not come back (a script read from a pipe that stays
// silent) is ended from a watchdog thread a moment later, so a script always ends within a second.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

// A script ended from outside: what() says why ("stopped by SIGINT"), status is the exit status.
class ScriptStopped : public std::runtime_error {
  public:
    ScriptStopped(const std::string& why, int status) : std::runtime_error(why), status(status) {}
    int status;
};

class ScriptGuard {
  public:
    // Takes SIGINT and SIGTERM over (before SDL starts, so that SDL leaves them alone) and starts
    // the clock of the time limit, if there is one.
    explicit ScriptGuard(std::optional<double> timeLimitSeconds);
    // Gives the signals back to the handlers they had and stops the watchdog.
    ~ScriptGuard();
    ScriptGuard(const ScriptGuard&) = delete;
    ScriptGuard& operator=(const ScriptGuard&) = delete;

    // Throws ScriptStopped when a signal came or the time is up.
    void check() const;
    // The player has told why it stopped and is ending: the watchdog, if it must still end the
    // process, does so without a second message.
    void reported() { told = true; }

  private:
    using Clock = std::chrono::steady_clock;
    std::optional<ScriptStopped> reason() const;
    void watch();

    std::optional<double> limitSeconds;
    std::optional<Clock::time_point> deadline;
    void (*previousInterrupt)(int) = nullptr;
    void (*previousTerminate)(int) = nullptr;
    std::atomic<bool> told{false};
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::thread watchdog;
};
