#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

typedef struct lxw_workbook lxw_workbook;
typedef struct lxw_worksheet lxw_worksheet;
typedef struct lxw_format lxw_format;

namespace CsvTool {

// One table as a workbook of one sheet for spreadsheets, every cell text (so
// "016" stays "016" and a date stays as it is written) and every column
// formatted as text (so what the user types there stays text too). A null is
// no cell; an empty text is a cell that holds an empty text. Saved from a
// spreadsheet as CSV it reads back as the same values.
class XlsxTable {
public:
    // Rows a sheet holds beside its header, and characters a cell holds.
    static constexpr qint64 MaxRows = 1048575;
    static constexpr qint64 MaxCellCharacters = 32767;

    XlsxTable(const QString &path, const QString &sheet, const QStringList &columns,
              const QString &scratchFolder);
    ~XlsxTable();
    XlsxTable(const XlsxTable &) = delete;
    XlsxTable &operator=(const XlsxTable &) = delete;

    // Each returns false on a failure; error() says why.
    bool open();
    bool startRow();
    bool write(const char *data, std::size_t length, bool isNull);
    bool close();
    QString error() const { return m_error; }

private:
    bool fail(const QString &why);

    QString m_path;
    QString m_sheet;
    QStringList m_columns;
    QByteArray m_scratch;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_worksheet = nullptr;
    lxw_format *m_text = nullptr;
    qint64 m_row = 0;
    int m_column = 0;
    std::string m_cell;
    QString m_error;
};

} // namespace CsvTool
