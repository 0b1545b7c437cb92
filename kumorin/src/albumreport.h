#pragma once

#include "report.h"
#include "sectionpages.h"

namespace kumorin {

// アルバム詳細: one album, or every album of the selection, each from a new
// page: its twelve fields, its tracks in stored order, its listening dates
// with their memos and its listenings per year.
class AlbumReport : public Report {
public:
    explicit AlbumReport(const ReportOptions &options);
    void layout(Snapshot &db) override;
    void paintPage(Snapshot &db, QPainter &painter, int page) override;

private:
    struct Album {
        qint64 id;
        int firstPage;
    };
    struct Loaded {
        qint64 id = -1;
        QStringList fields; // the twelve columns; empty when the album is not there
        std::vector<std::vector<QStringList>> sections; // the rows of each section
        std::vector<SectionPage> pages;
    };
    std::vector<SectionPage> pagesOf(const std::vector<Section> &sections) const;
    void load(Snapshot &db, qint64 album);
    void paintFields(QPainter &painter) const;
    void paintSections(QPainter &painter, const SectionPage &pieces, qreal top) const;
    QString subtitle() const;

    std::vector<Album> m_albums;
    Loaded m_loaded;
};

} // namespace kumorin
