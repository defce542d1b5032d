#include "io/port_device.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "log/console_log.h"

namespace {

// The port device's messages are lines of standard output like the narration's, and go the same
// way (one write, the console's buffering, the window's Console panel). Numbers follow the
// stream's current base: during a run that is hexadecimal.
template <typename... Parts> void say(const Parts&... parts) {
    std::ostringstream line;
    line.copyfmt(std::cout);
    (line << ... << parts) << '\n';
    console::writeOut(line.str());
}

} // namespace

bool IO::connect() {
    connected = true;
    say("Connected to Port: ", name);
    return connected;
}

void IO::disconnect() {
    if (!connected) return;
    connected = false;
    say("Disconnected from Port: ", name);
}

std::uint8_t IO::read(std::uint8_t port) {
    if (!connected) throw std::runtime_error("Port not connected. Cannot read data from port: " + name);
    if (console::narrating()) say("Reading Data from port Address: ", unsigned{port});
    return 0xFF;
}

std::uint8_t IO::readSet(std::uint8_t port, std::uint8_t value) {
    if (console::narrating()) say("Reading Data from port Address: ", unsigned{port});
    return value;
}

void IO::write(std::uint8_t port, std::uint8_t value) {
    if (!connected)
        throw std::runtime_error("Port Not Connected. Cannot Write data to port: " + name + " at address: " +
                                 std::to_string(port) + " with value: " + std::to_string(value));
    say("Writing Data: port Address { ", unsigned{port}, " } with value [ ", unsigned{value}, " ]");
}
