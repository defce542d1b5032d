#pragma once
// ImGui configuration for the tests: a failed ImGui assertion (a Begin/End mismatch, say) throws,
// so the test that caused it fails instead of the whole test process aborting.
#include <stdexcept>

struct ImGuiAssertionFailure : std::logic_error {
    using std::logic_error::logic_error;
};

#define IM_ASSERT(expr)                                                                                      \
    do {                                                                                                     \
        if (!(expr)) throw ImGuiAssertionFailure("ImGui assertion failed: " #expr);                          \
    } while (0)
