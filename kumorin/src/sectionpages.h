#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kumorin {

// Lays out a page's worth of sections (a title, a table heading, rows of one
// height) in rows: what goes on which page is arithmetic on the counts, so a
// long report can be numbered without reading its rows.
struct Section {
    qint64 rows = 0;
};

struct SectionPiece {
    int section;
    qint64 firstRow;
    qint64 rowCount; // 0 with firstRow 0: the section is empty ("ありません")
    bool continued;  // the section began on an earlier page
};

using SectionPage = std::vector<SectionPiece>;

// firstPageRows: the rows left on the first page below whatever heads it;
// pageRows: the rows of every further page. A section's title takes two rows
// and its heading one, and they never stand at a page's foot without a row.
std::vector<SectionPage> layOutSections(const std::vector<Section> &sections, int firstPageRows,
                                        int pageRows);

} // namespace kumorin
