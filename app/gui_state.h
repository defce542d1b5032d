#pragma once
// Everything the window's panels show and set that does not need a window: the lines on show,
// the code editor's text, and the run-control flags that the main loop reads every pass.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class GuiState {
  public:
    static constexpr std::size_t CODE_BUFFER_SIZE = 4096;
    // No source line starts at the program counter.
    static constexpr std::int32_t NO_LINE = -1;

    bool isFileLoaded() const { return fileLoaded; }
    // filePath while a chosen file's lines are on show, otherwise a null pointer. Lines put on
    // show by "Load into Memory" came from the editor, not from a file, so they give none either.
    const char* loadedFilePath() const {
        return fileLoaded && !filePath.empty() ? filePath.c_str() : nullptr;
    }
    bool hasAssembledCode() const { return !assembledLines.empty() && !assembleError; }
    std::vector<std::string> assembledCode() const { return assembledLines; }
    // A pending Step is taken on the next pass whether the machine is paused or running.
    bool shouldStep() const { return stepMode && stepCount > 0; }

    // What the buttons of the Controls panel, the code editor and the "Assembled Code" window do.
    void play() { paused = false; }
    void pause() { paused = true; }
    void executeAllPressed();
    void stepPressed();
    void toggleCodeEditor();
    void reset();
    void reload();
    void preassemble();
    void loadIntoMemory();
    // A file chosen in the open-file dialog: its lines go on show and the main loop loads it.
    void chooseFile(std::string path);
    void readFileLines();

    // Index into fileLines of the line whose first byte is at address, or NO_LINE when no line
    // starts there or the lines on show are not the loaded program's.
    std::int32_t lineAt(std::uint16_t address) const;

    bool fileLoaded = false;
    std::string filePath;
    std::int32_t memoryAddress = 0;
    std::vector<std::string> fileLines;
    std::array<char, CODE_BUFFER_SIZE> codeBuffer{};
    std::vector<std::string> assembledLines;
    bool showCodeEditor = false;
    bool showAssembledCode = false;
    bool assembleError = false;
    std::string errorMessage;
    bool paused = true;
    bool stepMode = true;
    bool executeAll = false;
    bool resetRequested = false;
    bool reloadRequested = false;
    std::int32_t stepCount = 0;
    std::int32_t currentLine = 0;

    // A load that failed: its message, shown in the editor (editor code) or in the File View (a
    // file). While one is set, that source is not loaded again; assembling again, choosing a
    // file again, Reset and Reload clear it.
    std::string editorLoadError;
    std::string fileLoadError;

    // The source lines of the program in memory and, for each, the address of its first byte
    // (none for labels, blank and comment lines). Empty while no program is loaded.
    std::vector<std::string> programLines;
    std::vector<std::optional<std::uint16_t>> programLineAddresses;
};
