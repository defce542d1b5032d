#pragma once
// Port devices: what the 8085's IN instruction reads through.

#include <cstdint>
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
    void write(std::uint8_t port, std::uint8_t value) override;
};
