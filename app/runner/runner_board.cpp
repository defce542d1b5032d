#include "app/runner/runner_board.h"

#include <algorithm>
#include <deque>
#include <iostream>

std::optional<Kit> fitRunnerBoard(kestrin& machine, const Options& options) {
    std::string error;
    std::optional<Board> board = findBoard(*options.board, error);
    std::optional<Kit> kit;
    if (board) kit = fitBoard(machine, *board, error);
    if (!kit) {
        std::cout.flush();
        std::cerr << "kestrin-run: --board: " << error << std::endl;
    }
    return kit;
}

std::uint16_t programLoadAddress(const Options& options, const Kit* kit) {
    if (options.loadAt) return *options.loadAt;
    return kit ? kit->board.userRam : 0;
}

KitRun runOnKit(kestrin& machine, const Kit& kit, const Options& options) {
    std::deque<const PadKey*> keys;
    for (const std::string& word : options.keys)
        keys.push_back(padKeyNamed(word));
    std::vector<ScheduledInterrupt> schedule = options.interrupts;
    std::stable_sort(
        schedule.begin(), schedule.end(),
        [](const ScheduledInterrupt& x, const ScheduledInterrupt& y) { return x.atTState < y.atTState; });
    std::size_t due = 0;
    KitRun run;
    for (;;) {
        while (due < schedule.size() && schedule[due].atTState <= machine.tStates())
            machine.raise(schedule[due++].line);
        const bool waitsForKey = kit.keypad && kit.keypad->waitingForKey();
        const bool stuck = machine.isHalted() && !machine.interruptWaiting();
        if (machine.endedAtRestart) {
            run.finished = true;
            break;
        }
        if (waitsForKey || stuck) {
            if (keys.empty()) {
                // A scheduled line still to come may wake a HLT: the clock runs on to it.
                if (stuck && due < schedule.size()) {
                    machine.idleUntil(schedule[due].atTState);
                    continue;
                }
                run.finished = true;
                break;
            }
            kit.press(machine, *keys.front());
            keys.pop_front();
            continue;
        }
        if (run.steps >= options.maxSteps) break;
        machine.executeNext();
        ++run.steps;
    }
    return run;
}
