#include "xlsxtable.h"

#include "tables.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Spreadsheets read "_x000D_" in a cell's text as the character it names, and
// the writer escapes control characters that way. A text that holds such a
// sequence itself gets its underscore escaped ("_x005F_"), so it reads back
// as written.
void escapeForCell(const char *data, std::size_t length, std::string &out) {
    out.clear();
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == '_' && i + 6 < length && (data[i + 1] == 'x' || data[i + 1] == 'X') &&
            isHex(data[i + 2]) && isHex(data[i + 3]) && isHex(data[i + 4]) && isHex(data[i + 5]) &&
            data[i + 6] == '_')
            out += "_x005F";
        out += data[i];
    }
}
} // namespace

XlsxTable::XlsxTable(const QString &path, const QString &sheet, const QStringList &columns,
                     const QString &scratchFolder)
    : m_path(path)
    , m_sheet(sheet)
    , m_columns(columns)
    , m_scratch(QFile::encodeName(scratchFolder)) {}

XlsxTable::~XlsxTable() {
    // A workbook given up on is dropped unwritten.
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

bool XlsxTable::fail(const QString &why) {
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool XlsxTable::open() {
    // Row by row, so a big table costs the memory of one row; the scratch
    // files go beside the export, on the disk that must have the room anyway.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_scratch.data();
    m_workbook = workbook_new_opt(QFile::encodeName(m_path).constData(), &options);
    if (!m_workbook)
        return fail(u"%1 を作れません。"_s.arg(m_path));
    m_worksheet = workbook_add_worksheet(m_workbook, m_sheet.toUtf8().constData());
    m_text = workbook_add_format(m_workbook);
    if (!m_worksheet || !m_text)
        return fail(u"%1 を作れません。"_s.arg(m_path));
    format_set_num_format(m_text, "@");
    worksheet_set_column(m_worksheet, 0, lxw_col_t(m_columns.size() - 1), 16, m_text);
    worksheet_freeze_panes(m_worksheet, 1, 0);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (worksheet_write_string(m_worksheet, 0, lxw_col_t(i),
                                   m_columns.at(i).toUtf8().constData(), m_text) != LXW_NO_ERROR)
            return fail(u"%1 を作れません。"_s.arg(m_path));
    }
    return true;
}

bool XlsxTable::startRow() {
    if (++m_row > MaxRows)
        return fail(u"表 %1 は %2 行を超えるため、表計算ソフトのシートに入りません。--xlsx なしで"
                    u"書き出して下さい。"_s.arg(m_sheet, grouped(MaxRows)));
    m_column = 0;
    return true;
}

bool XlsxTable::write(const char *data, std::size_t length, bool isNull) {
    const auto column = lxw_col_t(m_column++);
    if (isNull)
        return true;
    lxw_error written;
    if (length == 0) {
        // A cell with no text would read back as no value at all.
        written =
            worksheet_write_formula_str(m_worksheet, lxw_row_t(m_row), column, "=\"\"", m_text, "");
    } else {
        escapeForCell(data, length, m_cell);
        written =
            worksheet_write_string(m_worksheet, lxw_row_t(m_row), column, m_cell.c_str(), m_text);
    }
    if (written == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        return fail(
            u"表 %1 の %2 行目の %3 は %4 文字を超えるため、表計算ソフトのセルに入りません。"
            u"--xlsx なしで書き出して下さい。"_s.arg(m_sheet)
                .arg(m_row + 1)
                .arg(m_columns.value(int(column)), grouped(MaxCellCharacters)));
    if (written != LXW_NO_ERROR)
        return fail(
            u"%1 を書けませんでした: %2"_s.arg(m_path, QString::fromUtf8(lxw_strerror(written))));
    return true;
}

bool XlsxTable::close() {
    errno = 0;
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    if (closed == LXW_NO_ERROR)
        return true;
    QFile::remove(m_path);
    if (errno == ENOSPC)
        return fail(u"ディスクの空き容量が足りないため、%1 を書けませんでした。空きを作ってから、"
                    u"もう一度書き出して下さい。"_s.arg(m_path));
    return fail(
        u"%1 を書けませんでした: %2"_s.arg(m_path, QString::fromUtf8(lxw_strerror(closed))));
}

} // namespace CsvTool
