#pragma once
// Whether what a front end wrote to standard output or standard error reached it: a lost STATE
// line or lost narration must not pass for a successful run.

#include <cstdio>
#include <ostream>
#include <string>

struct StreamCheck {
    bool failed = false;
    int cause = 0; // the system's error number, 0 when it gave none
};

// A full disk or /dev/full refuses the data only when the buffer is flushed, so this flushes the
// stream and its C file first.
StreamCheck checkStream(std::ostream& stream, std::FILE* file);

// checkStream for std::cout and stdout, with the cause of a write that failed before (narration
// lost in the middle of a run) when the flush itself gave none.
StreamCheck checkStandardOutput();

// ": No space left on device", or nothing when the system gave no reason.
std::string causeText(int error);
