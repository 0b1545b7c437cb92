/*
 * Turns the fuzzer's bytes into text and, on a broken property, reports it on stderr before
 * aborting.
 */
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>

QString fuzzText(const uint8_t *data, size_t size) {
    if (size == 0)
        return QString();
    const auto *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    // Halving drops an odd last byte: 4 input bytes leave 3, which make one code unit.
    if (data[0] & 1)
        return QString(reinterpret_cast<const QChar *>(rest), length / 2);
    return QString::fromUtf8(rest, length);
}

void fuzzFailed(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
    std::abort(); // libFuzzer keeps the input that did it
}
