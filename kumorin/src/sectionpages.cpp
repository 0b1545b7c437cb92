/*
 * Spreads sections over pages by counting rows alone. Each section is cut into pieces for the page
 * being filled, and a running count of the rows left decides when the next page starts.
 */
#include "sectionpages.h"

namespace kumorin {

namespace {
constexpr int TitleRows = 2;
constexpr int HeadingRows = 1;
} // namespace

std::vector<SectionPage> layOutSections(const std::vector<Section> &sections, int firstPageRows,
                                        int pageRows) {
    // A page must hold a repeated title, its heading and one row, or the inner loop would never
    // advance.
    pageRows = qMax(pageRows, TitleRows + HeadingRows + 1);
    std::vector<SectionPage> pages(1);
    int left = firstPageRows;
    const auto newPage = [&] {
        pages.emplace_back();
        left = pageRows;
    };
    for (int s = 0; s < int(sections.size()); ++s) {
        const qint64 rows = sections[size_t(s)].rows;
        // With 3 rows left, title and heading would stand alone, so the section starts on a new
        // page.
        if (left < TitleRows + HeadingRows + 1)
            newPage();
        left -= TitleRows + HeadingRows;
        if (rows == 0) {
            pages.back().push_back({s, 0, 0, false});
            // The line that says the section is empty takes a row too.
            left -= 1;
            continue;
        }
        qint64 done = 0;
        bool continued = false;
        while (done < rows) {
            if (left < 1) {
                newPage();
                left -= TitleRows + HeadingRows;
                continued = true;
            }
            const qint64 here = qMin<qint64>(left, rows - done);
            pages.back().push_back({s, done, here, continued});
            done += here;
            left -= int(here);
        }
    }
    return pages;
}

} // namespace kumorin
