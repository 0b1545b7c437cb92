#include "csvreader.h"

#include "tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {
constexpr std::size_t PieceBytes = 64 * 1024;

// RFC 4180: spaces belong to the field. libcsv trims them unless told that
// nothing is a space.
int noSpace(unsigned char) {
    return 0;
}

bool isBlankLine(const char *line, std::size_t length) {
    return (length == 1 && line[0] == '\n') || (length == 2 && line[0] == '\r' && line[1] == '\n');
}

// The parser's field buffer never grows past the cap, so a runaway field (a
// quote never closed swallows the rest of the file) stops with its line
// instead of taking the memory of the whole file.
void *cappedRealloc(void *buffer, std::size_t size) {
    return size > std::size_t(MaxFieldBytes) ? nullptr : std::realloc(buffer, size);
}

QString parserProblem(int error) {
    switch (error) {
    case CSV_EPARSE:
        return u"引用符 \" の使い方が正しくありません。"_s;
    case CSV_ENOMEM:
    case CSV_ETOOBIG:
        return u"一つの値が %1 バイトを超えています（閉じていない引用符 \" があると、その先が"
               u"すべて一つの値になります）。"_s.arg(grouped(MaxFieldBytes));
    default:
        return QString::fromUtf8(csv_strerror(error));
    }
}
} // namespace

CsvReader::CsvReader() {
    csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL);
    csv_set_space_func(&m_parser, noSpace);
    csv_set_realloc_func(&m_parser, cappedRealloc);
    csv_set_blk_size(&m_parser, PieceBytes); // the field buffer grows a piece at a time
}

CsvReader::~CsvReader() {
    csv_free(&m_parser);
}

void CsvReader::fieldDone(void *data, std::size_t length, void *self) {
    CsvRecord &record = static_cast<CsvReader *>(self)->m_record;
    if (std::size_t(record.count) == record.fields.size()) {
        record.fields.emplace_back();
        record.isNull.push_back(false);
    }
    record.fields[record.count].assign(data ? static_cast<const char *>(data) : "", length);
    record.isNull[record.count] = data == nullptr;
    ++record.count;
}

void CsvReader::recordDone(int, void *self) {
    auto *reader = static_cast<CsvReader *>(self);
    if (!reader->m_stopped && !(*reader->m_onRecord)(reader->m_record))
        reader->m_stopped = true;
    reader->m_record.count = 0;
    reader->m_atRecordStart = true;
}

bool CsvReader::read(const char *data, std::size_t size, const RecordHandler &onRecord,
                     const ProgressHandler &onProgress) {
    m_onRecord = &onRecord;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    // Fed a line at a time, so the line of every record and fault is known,
    // and a long line in pieces, so a runaway value stops at the cap having
    // read no more of the file than that.
    std::size_t position = 0;
    while (position < size && !m_stopped) {
        const char *line = data + position;
        const std::size_t window = std::min(size - position, PieceBytes);
        const void *newline = std::memchr(line, '\n', window);
        const std::size_t length =
            newline ? std::size_t(static_cast<const char *>(newline) - line) + 1 : window;
        if (m_atRecordStart && !isBlankLine(line, length)) {
            m_record.line = m_line;
            m_atRecordStart = false;
        }
        // No text of the collection holds one; a spreadsheet or a binary file may.
        if (std::memchr(line, '\0', length)) {
            m_errorLine = m_line;
            m_errorText = u"NUL 文字（0x00）があります。CSV のテキストには使えません。"_s;
            return false;
        }
        if (csv_parse(&m_parser, line, length, fieldDone, recordDone, this) != length) {
            const int error = csv_error(&m_parser);
            // A value too long is named by the record it belongs to.
            m_errorLine = error == CSV_EPARSE ? m_line : m_record.line;
            m_errorText = parserProblem(error);
            return false;
        }
        position += length;
        if (newline)
            ++m_line;
        if (onProgress && (m_line & 0xfff) == 0)
            onProgress(position);
    }
    if (m_stopped) {
        m_errorLine = m_record.line;
        return false;
    }
    if (csv_fini(&m_parser, fieldDone, recordDone, this) != 0) {
        m_errorLine = m_record.line;
        m_errorText = u"引用符 \" が閉じられないまま終わっています。"_s;
        return false;
    }
    if (m_stopped) {
        m_errorLine = m_record.line;
        return false;
    }
    return true;
}

} // namespace CsvTool
