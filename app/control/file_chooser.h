#pragma once
// Kestrin's own file chooser, for a desktop where no native dialog can be had (no file portal, no
// zenity): a folder's subfolders and files, a name field and the same filters as the native
// dialog. This is its state and its file-system side; ui/file_chooser.cpp draws it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class FileChooser {
  public:
    enum class Mode { OPEN, SAVE };
    // One row of the list: a subfolder (listed first) or a file.
    struct Entry {
        std::string name;
        bool folder = false;
        std::uintmax_t size = 0;
    };
    // A filter as the native dialog has it: "Program files" with "asm;hex;bin", or "*" for all.
    struct Filter {
        std::string label;
        std::string extensions;
    };

    // Opens the chooser in folder (the working folder when it cannot be listed), with the filters
    // in order; the first is in force.
    void open(Mode mode, std::string title, std::vector<Filter> filters, const std::filesystem::path& folder);
    void close() { shown = false; }
    bool isOpen() const { return shown; }

    // Lists another folder; on failure the list stays as it was and error() says why.
    void enter(const std::filesystem::path& folder);
    void enterParent() { enter(current.parent_path()); }
    // Lists the folder again under another filter (an index into filters()).
    void setFilter(std::size_t index);
    // The row clicked once: a file's name goes into the name field.
    void select(const Entry& entry);
    // The row double-clicked: a folder is entered, a file chosen.
    std::optional<std::string> activate(const Entry& entry);
    // Open or Save pressed (or Enter in the name field): the full path of the file named, or none
    // with error() saying why (no name, no such file, a folder). A name that holds a folder path
    // enters that folder instead. Save over a file that exists asks first: the same name chosen
    // again replaces it.
    std::optional<std::string> choose();

    Mode mode() const { return chooserMode; }
    const std::string& title() const { return chooserTitle; }
    const std::filesystem::path& folder() const { return current; }
    // The folder as the chooser shows it (UTF-8).
    std::string folderText() const;
    const std::vector<Entry>& entries() const { return listed; }
    const std::vector<Filter>& filters() const { return filterList; }
    std::size_t filterIndex() const { return activeFilter; }
    const std::string& error() const { return message; }

    // The name field, edited in place by the panel.
    std::string name;

  private:
    bool matchesFilter(const std::filesystem::path& file) const;
    std::optional<std::string> chosen(const std::filesystem::path& path);

    bool shown = false;
    Mode chooserMode = Mode::OPEN;
    std::string chooserTitle;
    std::vector<Filter> filterList;
    std::size_t activeFilter = 0;
    std::filesystem::path current;
    std::vector<Entry> listed;
    std::string message;
    std::filesystem::path replaceAsked;
};
