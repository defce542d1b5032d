#include "io/port_device.h"

#include <iostream>
#include <stdexcept>

#include "log/console_log.h"

bool IO::connect() {
    connected = true;
    std::cout << "Connected to Port: " << name << std::endl;
    return connected;
}

void IO::disconnect() {
    if (!connected) return;
    connected = false;
    std::cout << "Disconnected from Port: " << name << std::endl;
}

// Port numbers go through the stream's current base: during a run that is hexadecimal.
std::uint8_t IO::read(std::uint8_t port) {
    if (!connected) throw std::runtime_error("Port not connected. Cannot read data from port: " + name);
    if (console::narrating()) std::cout << "Reading Data from port Address: " << unsigned{port} << std::endl;
    return 0xFF;
}

void IO::write(std::uint8_t port, std::uint8_t value) {
    if (!connected)
        throw std::runtime_error("Port Not Connected. Cannot Write data to port: " + name + " at address: " +
                                 std::to_string(port) + " with value: " + std::to_string(value));
    std::cout << "Writing Data: port Address { " << unsigned{port} << " } with value [ " << unsigned{value}
              << " ]" << std::endl;
}
