#include "csvwriter.h"

#include <csv.h>

namespace CsvTool {

namespace {
bool needsQuotes(const char *data, std::size_t length) {
    if (length == 0)
        return true; // tells an empty text from a null
    for (std::size_t i = 0; i < length; ++i) {
        const char c = data[i];
        if (c == '"' || c == ',' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}
} // namespace

void appendField(std::string &out, const char *data, std::size_t length, bool isNull) {
    if (isNull)
        return;
    if (!needsQuotes(data, length)) {
        out.append(data, length);
        return;
    }
    // libcsv's writer quotes the field and doubles its quotes; it reports the
    // size it needs, so the room is made first and trimmed after.
    const std::size_t start = out.size();
    out.resize(start + 2 * length + 2);
    const std::size_t written = csv_write(&out[start], out.size() - start, data, length);
    out.resize(start + written);
}

} // namespace CsvTool
