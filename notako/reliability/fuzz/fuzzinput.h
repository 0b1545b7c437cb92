#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as text. The first byte picks the reading: UTF-8 (lossy,
// as a typed or pasted text arrives) or raw UTF-16, which reaches lone
// surrogates and every code unit the program may meet in a path or a cell.
QString fuzzText(const uint8_t *data, size_t size);

// Stops the run with the input shown when an expected property does not hold.
#define FUZZ_ASSERT(condition)                                                                     \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzFailed(#condition, __FILE__, __LINE__);                                            \
    } while (false)

[[noreturn]] void fuzzFailed(const char *condition, const char *file, int line);
