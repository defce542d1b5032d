#pragma once
// Everything the window's panels show and set that does not need a window: the lines on show,
// the code editor's text, and the run-control flags that the main loop reads every pass.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class GuiState {
  public:
    static constexpr std::size_t CODE_BUFFER_SIZE = 4096;

    bool isFileLoaded() const { return fileLoaded; }
    // filePath while a file is loaded, otherwise a null pointer.
    const char* loadedFilePath() const { return fileLoaded ? filePath.c_str() : nullptr; }
    bool hasAssembledCode() const { return !assembledLines.empty() && !assembleError; }
    std::vector<std::string> assembledCode() const { return assembledLines; }
    bool shouldStep() const { return !paused && stepMode && stepCount > 0; }
    void reset();
    void reload();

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
};
