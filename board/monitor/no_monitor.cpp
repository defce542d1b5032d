// The runner that assembles the kit monitor is built without it: its kit board has no monitor yet.
#include <cstddef>
extern const unsigned char kitMonitorHex[];
extern const std::size_t kitMonitorHex_size;
const unsigned char kitMonitorHex[] = {0};
const std::size_t kitMonitorHex_size = 0;
