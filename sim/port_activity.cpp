#include "sim/port_activity.h"

#include <cstdio>
#include <string>

void PortActivity::setCapacity(std::size_t events) {
    capacity = events == 0 ? 1 : events;
    while (kept.size() > capacity) {
        kept.pop_front();
        ++lost;
    }
}

std::string portActivityCsv(const std::deque<PortEvent>& events) {
    std::string text = "t_states,direction,port,value\n";
    char line[48];
    for (const PortEvent& event : events) {
        std::snprintf(line, sizeof line, "%llu,%s,%02X,%02X\n",
                      static_cast<unsigned long long>(event.tStates), event.out ? "out" : "in",
                      static_cast<unsigned>(event.port), static_cast<unsigned>(event.value));
        text += line;
    }
    return text;
}
