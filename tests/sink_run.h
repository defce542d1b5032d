#pragma once
// Runs a program with its standard output and standard error led to the places a shell can lead
// them: a terminal (a pseudo-terminal this process reads, in raw mode so nothing is translated),
// a file, a pipe this process drains, or the null device; both to one place or each to its own.
// The sink tests check the bytes that arrive, the sink benchmark the time they take.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

enum class Sink { TERMINAL, FILE, PIPE, NULL_DEVICE };

inline const char* sinkName(Sink sink) {
    switch (sink) {
    case Sink::TERMINAL: return "terminal";
    case Sink::FILE: return "file";
    case Sink::PIPE: return "pipe";
    case Sink::NULL_DEVICE: return "/dev/null";
    }
    return "?";
}

// Where the two streams go. ONE_PLACE: both to the same terminal, file or pipe (as 2>&1 does).
// TWO_NAMES: both to the same terminal, standard error through /dev/tty, so the two streams are
// one terminal by two names.
enum class Sharing { APART, ONE_PLACE, TWO_NAMES };

struct SinkCase {
    Sink out;
    Sink err;
    Sharing sharing = Sharing::APART;

    std::string name() const {
        if (sharing == Sharing::ONE_PLACE) return std::string("both to one ") + sinkName(out);
        if (sharing == Sharing::TWO_NAMES) return "both to one terminal by two names";
        return std::string("out to ") + sinkName(out) + ", err to " + sinkName(err);
    }
};

// Every way the two streams can go: each pair of places, and each place taking both.
inline std::vector<SinkCase> everySinkCase() {
    const Sink sinks[] = {Sink::TERMINAL, Sink::FILE, Sink::PIPE, Sink::NULL_DEVICE};
    std::vector<SinkCase> cases;
    for (Sink out : sinks)
        for (Sink err : sinks)
            cases.push_back({out, err, Sharing::APART});
    for (Sink both : sinks)
        cases.push_back({both, both, Sharing::ONE_PLACE});
    cases.push_back({Sink::TERMINAL, Sink::TERMINAL, Sharing::TWO_NAMES});
    return cases;
}

struct SinkRun {
    int status = -1;    // the exit status, -1 when the program did not exit by itself
    std::string out;    // what reached standard output's place (both streams when they shared one)
    std::string err;    // what reached standard error's own place
    double seconds = 0; // from the start to the exit, with everything read
};

namespace sink_detail {

inline std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The descriptor the program writes to for one place, and how this process gets the bytes back.
struct Place {
    int write = -1;             // given to the program
    int read = -1;              // read by this process (terminal, pipe)
    std::filesystem::path file; // read afterwards (file)
    std::string* into = nullptr;
};

inline Place open(Sink sink, const std::filesystem::path& file, std::string* into) {
    Place place;
    place.into = into;
    if (sink == Sink::TERMINAL) {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&place.read, &place.write, nullptr, &raw, nullptr) != 0) place.read = place.write = -1;
    } else if (sink == Sink::PIPE) {
        int ends[2];
        if (pipe(ends) == 0) {
            place.read = ends[0];
            place.write = ends[1];
        }
    } else if (sink == Sink::FILE) {
        place.file = file;
        place.write = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        place.write = ::open("/dev/null", O_WRONLY);
    }
    return place;
}

// Reads every terminal and pipe until all are at their end (a terminal reports EIO once the
// program and its descendants have closed it).
inline void drain(std::vector<Place*> places) {
    std::vector<pollfd> watched;
    std::vector<Place*> owners;
    for (Place* place : places)
        if (place->read >= 0) {
            watched.push_back({place->read, POLLIN, 0});
            owners.push_back(place);
        }
    char buffer[1 << 16];
    while (!watched.empty()) {
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        for (std::size_t i = 0; i < watched.size();) {
            if (watched[i].revents == 0) {
                ++i;
                continue;
            }
            const ssize_t n = ::read(watched[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                owners[i]->into->append(buffer, static_cast<std::size_t>(n));
                ++i;
                continue;
            }
            watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
            owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

} // namespace sink_detail

// Runs argv[0] with the streams led as the case says. The files are made in folder, and the
// program runs there too unless workIn names another folder.
inline SinkRun runWithSinks(const std::vector<std::string>& argv, const SinkCase& sinks,
                            const std::filesystem::path& folder, const std::filesystem::path& workIn = {}) {
    using namespace sink_detail;
    SinkRun run;
    const bool onePlace = sinks.sharing != Sharing::APART;
    Place out = open(sinks.out, folder / "out.txt", &run.out);
    Place err = onePlace ? Place{} : open(sinks.err, folder / "err.txt", &run.err);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int terminal = sinks.out == Sink::TERMINAL ? out.write : err.write;
        if (sinks.out == Sink::TERMINAL || sinks.err == Sink::TERMINAL) {
            setsid(); // the terminal becomes the program's own, as a shell's is
            ioctl(terminal, TIOCSCTTY, 0);
        }
        dup2(out.write, STDOUT_FILENO);
        if (sinks.sharing == Sharing::TWO_NAMES) {
            const int tty = ::open("/dev/tty", O_WRONLY);
            dup2(tty, STDERR_FILENO);
        } else {
            dup2(onePlace ? out.write : err.write, STDERR_FILENO);
        }
        for (int descriptor : {out.write, out.read, err.write, err.read})
            if (descriptor > STDERR_FILENO) close(descriptor);
        if (chdir((workIn.empty() ? folder : workIn).c_str()) != 0) _exit(126);
        std::vector<char*> arguments;
        for (const std::string& argument : argv)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    for (Place* place : {&out, &err})
        if (place->write >= 0) close(place->write);
    drain({&out, &err});
    int raw = 0;
    waitpid(child, &raw, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    for (Place* place : {&out, &err}) {
        if (place->read >= 0) close(place->read);
        if (!place->file.empty()) *place->into = readWhole(place->file);
    }
    return run;
}

// Runs the program into every place of everySinkCase and names each case that did not end with
// the status expected or whose places did not get the bytes they should: where both streams reach
// one place, the bytes a terminal shows when standard output is flushed before each write to
// standard error (the terminal by two names); apart, each stream's bytes as two files get them.
// The null device reads nothing and is not checked. Empty when every place got its bytes.
inline std::vector<std::string> sinkCasesWithOtherBytes(const std::vector<std::string>& argv, int status,
                                                        const std::filesystem::path& folder,
                                                        const std::filesystem::path& workIn = {}) {
    const SinkRun ordered =
        runWithSinks(argv, {Sink::TERMINAL, Sink::TERMINAL, Sharing::TWO_NAMES}, folder, workIn);
    const SinkRun apart = runWithSinks(argv, {Sink::FILE, Sink::FILE}, folder, workIn);
    std::vector<std::string> wrong;
    if (ordered.out.empty() || apart.out.size() + apart.err.size() != ordered.out.size())
        wrong.push_back("the two references differ: " + std::to_string(ordered.out.size()) +
                        " bytes on the terminal, " + std::to_string(apart.out.size() + apart.err.size()) +
                        " in two files");
    const auto arrived = [](Sink sink, const std::string& got, const std::string& expected) {
        return sink == Sink::NULL_DEVICE || got == expected;
    };
    for (const SinkCase& sinks : everySinkCase()) {
        const SinkRun run = runWithSinks(argv, sinks, folder, workIn);
        const bool right = run.status == status &&
                           (sinks.sharing != Sharing::APART ? arrived(sinks.out, run.out, ordered.out)
                                                            : arrived(sinks.out, run.out, apart.out) &&
                                                                  arrived(sinks.err, run.err, apart.err));
        if (!right) wrong.push_back(sinks.name() + " (status " + std::to_string(run.status) + ")");
    }
    return wrong;
}
