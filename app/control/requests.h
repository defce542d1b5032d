#pragma once
// What the panels ask for, in two parts by who carries it out: Requests, taken by the main loop's
// pass (the machine, the run, the loads), and WindowRequests, taken by the window's spine (the
// dialogs and the zoom). A panel only asks; nothing it asks for happens before the next pass.
//
// Nothing pending is a default-constructed value: `requests != Requests{}` asks whether anything
// is waiting, so a new field counts as soon as it is declared.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "debug/teach.h"
#include "debug/watch.h"
#include "sim/cpu.h"

// What the panels ask of the main loop, carried out at the start of its next pass: first the
// changes to the machine and the run, then Reset, a chosen file, Assemble and Reload, in that
// order.
struct Requests {
    enum class Run { PLAY, PAUSE, EXECUTE_ALL };
    struct MemoryWrite {
        std::uint16_t address;
        std::uint8_t value;
        bool operator==(const MemoryWrite&) const = default;
    };
    struct RegisterEdit {
        std::size_t field;
        unsigned value;
        bool operator==(const RegisterEdit&) const = default;
    };
    // The Lab panel's input port: its switches, or none (the port is taken off the bench).
    struct InputPort {
        std::uint8_t port;
        std::optional<std::uint8_t> value;
        bool operator==(const InputPort&) const = default;
    };

    // The buttons of the Controls panel, the code editor and the File View.
    void play() { run = Run::PLAY; }
    void pause() { run = Run::PAUSE; }
    void executeAllPressed() { run = Run::EXECUTE_ALL; }
    // Pressing Step twice before the next pass still means one step.
    void stepPressed() { step = true; }
    void stepBackPressed() { stepBack = true; }
    void reset() { resetProgram = true; }
    void reload() { reloadProgram = true; }
    void assemblePressed() { assemble = true; }
    void chooseFile(std::string path) { chosenFile = std::move(path); }
    // "Load in the extended syntax" beside a failure that the extended syntax would mend: ticks the
    // Extended syntax box, then Reload or Assemble loads the program that way.
    void loadInExtendedSyntax(bool fromEditor) {
        switchToExtendedSyntax = true;
        fromEditor ? assemblePressed() : reload();
    }
    // The File View's failed load is put away; Reload means the loaded program again.
    void dismissLoadFailure() { dismissFailure = true; }
    void runToLine(int lineNumber) { runTo = lineNumber; }
    void stepOverPressed() { stepOver = true; }
    void stepOutPressed() { stepOut = true; }
    // A register (an index into REGISTER_FIELDS) set to a new value, between instructions.
    void editRegister(std::size_t field, unsigned value) { registerEdits.push_back({field, value}); }
    // Clear Memory (after the user confirmed), and a memory file to load into memory.
    void clearMemoryConfirmed() { clearMemory = true; }
    void loadMemoryFile(std::string path) { memoryFile = std::move(path); }
    // The memory editor's byte, written without narration, as a user's edit is not the program's.
    void writeMemory(std::uint16_t address, std::uint8_t value) { memoryWrites.push_back({address, value}); }
    void setRules(CpuRules chosen) { rules = chosen; }
    void setNarration(bool on) { narration = on; }
    // The Lab panel: an interrupt line raised until taken, a level line held high or let go, an
    // input port's switches, SID, and RST n ending a run.
    void raiseInterrupt(InterruptLine line) { raisedLines.push_back(line); }
    void holdLine(InterruptLine line, bool high) { heldLines.push_back({line, high}); }
    void setInputPort(std::uint8_t port, std::optional<std::uint8_t> value) {
        inputPorts.push_back({port, value});
    }
    void setSid(bool high) { sid = high; }
    void setStopAtRestart(std::optional<std::uint8_t> number) { stopAtRestart = number; }
    // The Kit tab: a board ("" for none, "kit", "lab" or a board file) and a key of its pad.
    void chooseBoard(std::string name) { board = std::move(name); }
    void pressPad(std::string key) { padKeys.push_back(std::move(key)); }
    // The Lab tab's device line (KIND@ADDRESS[,option=value...]) put on the board, a device taken
    // off by its place in the Lab tab's list, and keys typed into the Serial tab.
    void attachDevice(std::string line) { deviceLines.push_back(std::move(line)); }
    void detachDevice(std::size_t index) { devicesDetached.push_back(index); }
    void typeSerial(const std::string& keys) { serialKeys += keys; }
    // File > Open Assignment's file, and the assignment panel's Check and Stop.
    void openAssignment(std::string path) { assignmentFile = std::move(path); }
    void checkPressed() { check = true; }
    void stopCheckPressed() { stopCheck = true; }
    // The Watch list, the Memory View's and the Lab's watch items: a watchpoint added or removed
    // (by its place in the list); Help > Warnings: a warning turned on or off.
    void addWatch(const Watchpoint& watchpoint) { watchesAdded.push_back(watchpoint); }
    void removeWatch(const Watchpoint& watchpoint) { watchesRemoved.push_back(watchpoint); }
    void teachLesson(Lesson lesson, bool on) { lessons.push_back({lesson, on}); }

    bool operator==(const Requests&) const = default;

    std::optional<Run> run;
    bool step = false;
    bool stepBack = false;
    bool resetProgram = false;
    bool reloadProgram = false;
    bool assemble = false;
    bool switchToExtendedSyntax = false;
    bool dismissFailure = false;
    std::optional<std::string> chosenFile;
    std::optional<int> runTo;
    bool stepOver = false;
    bool stepOut = false;
    std::vector<RegisterEdit> registerEdits;
    bool clearMemory = false;
    std::optional<std::string> memoryFile;
    std::vector<MemoryWrite> memoryWrites;
    std::optional<CpuRules> rules;
    std::optional<bool> narration;
    std::vector<InterruptLine> raisedLines;
    std::vector<std::pair<InterruptLine, bool>> heldLines;
    std::vector<InputPort> inputPorts;
    std::optional<bool> sid;
    std::optional<std::optional<std::uint8_t>> stopAtRestart;
    std::optional<std::string> board;
    std::vector<std::string> padKeys;
    std::vector<std::string> deviceLines;
    std::vector<std::size_t> devicesDetached;
    std::string serialKeys;
    std::optional<std::string> assignmentFile;
    bool check = false;
    bool stopCheck = false;
    std::vector<Watchpoint> watchesAdded;
    std::vector<Watchpoint> watchesRemoved;
    std::vector<std::pair<Lesson, bool>> lessons;
};

// What the panels ask of the window itself: its dialogs and the font zoom.
struct WindowRequests {
    bool operator==(const WindowRequests&) const = default;

    // The open-file dialog for a program (Load File, Ctrl+O).
    bool openFileDialog = false;
    // Save writes the editor's text to its file again, or asks for one; Save As always asks.
    bool saveFileDialog = false;
    bool saveAsDialog = false;
    // "Save as HEX...": the save-file dialog for the program in memory as Intel HEX.
    bool saveHexDialog = false;
    // "Load Memory..." and "Save Memory...": the dialogs for a memory file.
    bool loadMemoryDialog = false;
    bool saveMemoryDialog = false;
    // File > Share Link and the editor's Share Link: the editor's program as a link.
    bool shareLink = false;
    // File > Open Assignment...: the open-file dialog for an assignment file.
    bool openAssignmentDialog = false;
    // File > Export Trace... and File > Lab Record...: the save-file dialogs for the trace as CSV
    // and the lab record as HTML.
    bool exportTraceDialog = false;
    bool labRecordDialog = false;
    // Ctrl +, Ctrl - and Ctrl 0: the factor to zoom by (0 undoes the zoom).
    std::optional<float> zoom;
};
