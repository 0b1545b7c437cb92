#pragma once

#include <cstddef>
#include <string>

namespace CsvTool {

// Appends one field in RFC 4180 form. A null stays an empty field; an empty
// text and any text holding a quote, comma, CR or LF is written between
// quotes, with its quotes doubled; everything else is written as it is.
void appendField(std::string &out, const char *data, std::size_t length, bool isNull);

// Ends a record as RFC 4180 does, with CR LF.
inline void endRecord(std::string &out) {
    out += "\r\n";
}

} // namespace CsvTool
