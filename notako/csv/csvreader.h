#pragma once

#include <QString>

#include <csv.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace CsvTool {

// One record of a CSV file as the parser hands it over. An empty field without
// quotes is null; "" is an empty text.
struct CsvRecord {
    std::vector<std::string> fields;
    std::vector<bool> isNull;
    int count = 0;   // fields in use; the vectors keep their storage between records
    qint64 line = 0; // the line of the file where the record starts, from 1
};

// Reads RFC 4180 text with libcsv in strict mode: no spaces trimmed, every
// quote accounted for. Knows which line each record starts on, so a fault can
// be named by file and line.
class CsvReader {
public:
    // Returns false to stop reading.
    using RecordHandler = std::function<bool(const CsvRecord &)>;
    // Reports how many bytes were read so far, now and then.
    using ProgressHandler = std::function<void(std::size_t)>;

    CsvReader();
    ~CsvReader();
    CsvReader(const CsvReader &) = delete;
    CsvReader &operator=(const CsvReader &) = delete;

    // Parses `size` bytes (a leading UTF-8 byte-order mark is skipped). False
    // when the handler stopped or the text is not well-formed CSV; then
    // errorLine() and errorText() say where and why (empty text: the handler
    // stopped and has its own reason).
    bool read(const char *data, std::size_t size, const RecordHandler &onRecord,
              const ProgressHandler &onProgress = {});
    qint64 errorLine() const { return m_errorLine; }
    QString errorText() const { return m_errorText; }

private:
    static void fieldDone(void *data, std::size_t length, void *self);
    static void recordDone(int terminator, void *self);

    csv_parser m_parser;
    CsvRecord m_record;
    const RecordHandler *m_onRecord = nullptr;
    qint64 m_line = 1;
    bool m_atRecordStart = true;
    bool m_stopped = false;
    qint64 m_errorLine = 0;
    QString m_errorText;
};

} // namespace CsvTool
