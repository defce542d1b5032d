#include "app/control/lab_devices.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/control/gui_state.h"
#include "board/addon_boards.h"
#include "io/chips/intel8251.h"
#include "sim/kestrin.h"

namespace {

constexpr std::uint8_t RECEIVER_ENABLE = 0x04; // the 8251's command word: RxE
constexpr std::uint8_t RECEIVER_READY = 0x02;  // its status: RxRDY

// The machine's own, changeable device behind a listed one.
Device* onBoard(const kestrin& simulator, const Device* listed) {
    for (Device* device : simulator.devices().devices())
        if (device == listed) return device;
    return nullptr;
}

void attachLine(const std::string& line, LabReport& lab, kestrin& simulator) {
    std::string error;
    std::optional<DeviceLine> chipLine = parseDeviceLine(line, error);
    // The chips are the Intel 8085's: they bring its rules (its interrupt inputs, INTR among them).
    const CpuRules rulesBefore = simulator.rules();
    if (chipLine && !isIntel8085Chip(rulesBefore)) simulator.setRules(CpuRules::INTEL_8085);
    if (!chipLine || !attachDevice(simulator, *chipLine, error)) {
        if (chipLine) simulator.setRules(rulesBefore);
        lab.deviceError = error;
        return;
    }
    Device* device = simulator.devices().devices().back();
    if (auto* usart = dynamic_cast<Intel8251*>(device))
        usart->connect(
            [&lab](std::uint8_t character) {
                // A terminal starts a new line at CR, LF or both.
                const bool lineFeedAfterReturn = character == '\n' && lab.serialLastReturn;
                lab.serialLastReturn = character == '\r';
                if (lineFeedAfterReturn) return;
                lab.serialText += character == '\r' ? '\n' : static_cast<char>(character);
                if (lab.serialText.size() > LabReport::SERIAL_KEPT)
                    lab.serialText.erase(0, lab.serialText.size() - LabReport::SERIAL_KEPT);
            },
            {});
    simulator.portActivity.setRecording(true);
    lab.deviceError.clear();
    lab.devices.push_back({deviceLineText(*chipLine), std::move(*chipLine), device});
}

// A typed key reaches the receiver when it is on and its last character has been read, so that
// typing ahead loses nothing.
void feedSerial(LabReport& lab, const kestrin& simulator) {
    const LabDevice* serial = lab.serialDevice();
    if (!serial || lab.serialTyped.empty()) return;
    auto* usart = dynamic_cast<Intel8251*>(onBoard(simulator, serial->device));
    if (!usart || !(usart->commandWord() & RECEIVER_ENABLE) || (usart->status() & RECEIVER_READY)) return;
    usart->receive(static_cast<std::uint8_t>(lab.serialTyped.front()));
    lab.serialTyped.erase(0, 1);
}

// An ADC board's converter drives its port's pins with the Lab tab's voltage, and its
// end-of-conversion line high.
void driveConverters(const LabReport& lab, float volts, kestrin& simulator) {
    for (const LabDevice& chip : lab.devices)
        for (const BoardOnPort& board : boardsOf(chip.chipLine)) {
            if (board.board != AddOnBoard::ADC) continue;
            // Every pass: a reset of the chip (a new program) lets its pins float again.
            const std::uint8_t portC = adcPortC(board);
            simulator.setInputPort(board.port, adcResult(volts));
            simulator.setInputPort(
                portC, static_cast<std::uint8_t>(simulator.ports().inputs[portC].value_or(0) | ADC_END_LINE));
        }
}

} // namespace

const LabDevice* LabReport::serialDevice() const {
    for (const LabDevice& each : devices)
        if (each.chipLine.kind == "8251") return &each;
    return nullptr;
}

void takeDeviceRequests(GuiState& gui, kestrin& simulator) {
    LabReport& lab = gui.report.lab;
    Requests& asked = gui.requests;
    std::erase_if(lab.devices, [&](const LabDevice& each) { return !onBoard(simulator, each.device); });
    std::ranges::sort(asked.devicesDetached, std::greater<>());
    for (const std::size_t index : asked.devicesDetached) {
        if (index >= lab.devices.size()) continue;
        simulator.detachDevice(*lab.devices[index].device);
        lab.devices.erase(lab.devices.begin() + static_cast<std::ptrdiff_t>(index));
    }
    asked.devicesDetached.clear();
    for (const std::string& line : asked.deviceLines)
        attachLine(line, lab, simulator);
    asked.deviceLines.clear();
    lab.serialTyped += std::exchange(asked.serialKeys, {});
    feedSerial(lab, simulator);
    driveConverters(lab, gui.lab.adcVolts, simulator);
}
