// The port device: connection states, reads and writes, and their messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "io/port_device.h"
#include "tests/stream_capture.h"

namespace {

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "<no failure>";
}

TEST(IoPortDevice, DisconnectedDeviceRefusesReadsAndWritesSilently) {
    StreamCapture capture;
    IO device("New Port");
    EXPECT_FALSE(device.connected);
    for (std::uint8_t port : {0, 255})
        EXPECT_EQ(failureOf([&] { device.read(port); }),
                  "Port not connected. Cannot read data from port: New Port");
    EXPECT_EQ(failureOf([&] { device.write(7, 200); }),
              "Port Not Connected. Cannot Write data to port: New Port at address: 7 with value: 200");
    EXPECT_FALSE(device.connected);
    EXPECT_EQ(capture.stdoutText(), "");
}

TEST(IoPortDevice, ConnectedDeviceNarratesInTheStreamsBase) {
    StreamCapture capture;
    IO device("Lab");
    EXPECT_TRUE(device.connect());
    EXPECT_TRUE(device.connect()) << "connecting again is allowed and narrated again";
    std::cout << std::hex; // as the narration leaves standard output during a run
    EXPECT_EQ(device.read(0), 0xFF);
    EXPECT_EQ(device.read(255), 0xFF);
    device.write(0x1F, 200);
    EXPECT_EQ(
        capture.stdoutLines(),
        (std::vector<std::string>{"Connected to Port: Lab", "Connected to Port: Lab",
                                  "Reading Data from port Address: 0", "Reading Data from port Address: ff",
                                  "Writing Data: port Address { 1f } with value [ c8 ]"}));
}

TEST(IoPortDevice, DisconnectNarratesOnlyWhenConnected) {
    StreamCapture capture;
    IO device("Lab");
    device.disconnect();
    EXPECT_EQ(capture.stdoutText(), "");
    device.connect();
    capture.clear();
    device.disconnect();
    device.disconnect();
    EXPECT_FALSE(device.connected);
    EXPECT_EQ(capture.stdoutText(), "Disconnected from Port: Lab\n");
}

TEST(IoPortDevice, DestructionThroughTheInterfaceDisconnects) {
    StreamCapture capture;
    std::unique_ptr<IODevice> device = std::make_unique<IO>("Lab");
    device->connect();
    capture.clear();
    device.reset();
    EXPECT_EQ(capture.stdoutText(), "Disconnected from Port: Lab\n");
    { IO quiet("Quiet"); }
    EXPECT_EQ(capture.stdoutText(), "Disconnected from Port: Lab\n") << "a disconnected device ends silently";
}

} // namespace
