#pragma once
// Port devices: what the 8085's IN instruction reads through.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class IODevice {
  public:
    explicit IODevice(std::string name) : name(std::move(name)) {}
    virtual ~IODevice() = default;

    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    // Throw std::runtime_error when the device is not connected.
    virtual std::uint8_t read(std::uint8_t port) = 0;
    virtual void write(std::uint8_t port, std::uint8_t value) = 0;

    std::string name;
    bool connected = false;
};

// A port device that answers every read with 0xFF and stores no written value.
class IO : public IODevice {
  public:
    explicit IO(std::string name) : IODevice(std::move(name)) {}
    ~IO() override { IO::disconnect(); }
    IO(const IO&) = delete;
    IO& operator=(const IO&) = delete;

    bool connect() override;
    void disconnect() override;
    std::uint8_t read(std::uint8_t port) override;
    // A read of a port whose value is set from outside (a switch): narrated as a read.
    std::uint8_t readSet(std::uint8_t port, std::uint8_t value);
    void write(std::uint8_t port, std::uint8_t value) override;
};

// The lab bench's side of the ports: the switches set on input ports, which IN reads instead of
// the device, and the last byte each output port was sent (what its LEDs show). A port absent from
// inputs reads through the device as always.
struct PortLatches {
    std::array<std::optional<std::uint8_t>, 256> inputs{};
    std::array<std::optional<std::uint8_t>, 256> outputs{};
};
