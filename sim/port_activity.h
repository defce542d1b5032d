#pragma once
// The machine's record of its port traffic: every IN and OUT with the T-state at which its
// instruction ended, for a plot of the ports over time and kestrin-run's --port-log. Off unless
// asked for; bounded, so that a program looping for hours keeps its latest activity and no more.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct PortEvent {
    std::uint64_t tStates = 0;
    bool out = false; // OUT; otherwise IN
    std::uint8_t port = 0;
    std::uint8_t value = 0;
    bool operator==(const PortEvent&) const = default;
};

class PortActivity {
  public:
    static constexpr std::size_t DEFAULT_CAPACITY = 1'000'000;

    void setRecording(bool on) { recording = on; }
    bool isRecording() const { return recording; }
    // At most this many events are kept; the oldest give way.
    void setCapacity(std::size_t events);
    void record(std::uint64_t tStates, bool out, std::uint8_t port, std::uint8_t value) {
        if (!recording) return;
        if (kept.size() == capacity) {
            kept.pop_front();
            ++lost;
        }
        kept.push_back({tStates, out, port, value});
    }
    void clear() {
        kept.clear();
        lost = 0;
    }
    const std::deque<PortEvent>& events() const { return kept; }
    // How many of the oldest events gave way to newer ones.
    std::uint64_t dropped() const { return lost; }

  private:
    bool recording = false;
    std::size_t capacity = DEFAULT_CAPACITY;
    std::deque<PortEvent> kept;
    std::uint64_t lost = 0;
};

// The events as CSV: a header line "t_states,direction,port,value", then one line per event such
// as "1234,out,40,80" (the T-state in decimal, the port and value in two hexadecimal digits).
std::string portActivityCsv(const std::deque<PortEvent>& events);
