// notako_bench: how the data layer behaves on a serious collection. Not a test:
// it prints figures (milliseconds, and the memory the process holds) for the
// record sources the forms use, over a database it builds:
//
//   notako_bench [DIR]      (default: a temporary folder; the database is ~0.2 GB)
//
// The database is notako_generate's default collection: 100,000 albums,
// 1,200,000 tracks, 1,000,000 listening dates and their totals.
#include "generator.h"
#include "processmemory.h"

#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/datasource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Prints one table row for a step: its time, and resident memory after it less resident memory
// before it. The memory figure is therefore a change and not a total, and is negative when the
// step gives back more than it takes. The clock is read before the memory, so that reading is not
// timed.
void measure(const char *what, const std::function<void()> &step) {
    const qint64 before = ProcessMemory::residentKiB();
    QElapsedTimer timer;
    timer.start();
    step();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("| %-58s | %9.1f | %9lld |\n", what, ms, ProcessMemory::residentKiB() - before);
}

} // namespace

// The steps share one database and partly build on each other, so their order matters: a move acts
// on the source opened just before it, and a row added on the way is there for the queries that
// follow.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Declared before the data sources, so it is destroyed after them and the folder is deleted
    // only once they are gone. With a DIR argument it goes unused, and the database stays in DIR.
    QTemporaryDir temporary;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString path = dir + u"/ONBAKO.mdb"_s;
    // A database left in DIR by an earlier run is dropped and built again, so the figures start
    // from freshly generated content, without the track that a former run added.
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    const Generator::Result generated = Generator::generate(path, Generator::Options());
    if (!generated.ok) {
        std::fprintf(stderr, "notako_bench: %s\n", qPrintable(generated.error));
        return 1;
    }
    std::printf("database built in %.1f s, %.0f MB\n\n", timer.elapsed() / 1000.0,
                QFile(path).size() / 1e6);
    std::printf("| %-58s | %9s | %9s |\n|---|---:|---:|\n", "record source (what the form does)",
                "ms", "KiB held");

    // Opens a data source as a form would: database, record source and parameters are set first,
    // because refresh() works from them. The caller owns the result and decides how long it stays
    // open.
    auto source = [&path](const QString &recordSource, const QVariantList &parameters = {}) {
        auto s = std::make_unique<Db::DataSource>(u"Data1"_s);
        s->setDatabaseName(path);
        s->setRecordSource(recordSource);
        s->setParameters(parameters);
        (void)s->refresh();
        return s;
    };
    // Lives outside the steps so that a source is still open when its memory is read. Each later
    // assignment builds the new source first and then destroys the old one, both inside the
    // measured step.
    std::unique_ptr<Db::DataSource> keep;
    // Comes first so that the cost of the first connection falls on this row and not on the album
    // form's.
    measure("open the connection (first data source)", [&] { keep = source(u"視聴合計"_s); });
    measure("album form: all 100,000 albums (the first page of keys)", [&] {
        keep =
            source(u"SELECT アルバムID,タイトル,ｱｰﾃｨｽﾄﾒｲ,アーティスト名,ジャンル,レーベル,"
                   u"リリース日,収録メディア,収録曲数,購入日,購入価格,備考 FROM 音楽コレクション "
                   u"WHERE アルバムID >=0 "_s);
    });
    // Works on the album source that the step above left in keep; a step put between the two would
    // change what is measured.
    measure("  ... move to the last album", [&] { (void)keep->moveLast(); });
    measure("browser: sort 100,000 albums by タイトル",
            [&] { keep = source(u"Select * From 音楽コレクション Order By タイトル"_s); });
    measure("browser: search by a common genre", [&] {
        keep = source(u"SELECT * FROM 音楽コレクション WHERE ジャンル = ?"_s, {u"ジャズ"_s});
    });
    measure("track form: the tracks of one album", [&] {
        keep = source(u"SELECT 収録曲.アルバムID,収録曲.曲順,収録曲.収録曲,収録曲.コメント FROM "
                      u"収録曲 WHERE アルバムID =  50000"_s);
    });
    // A variable of its own, because the next step goes on with this source.
    std::unique_ptr<Db::DataSource> tracks;
    measure("album form: the 1,000,000-track table (first page)",
            [&] { tracks = source(u"収録曲"_s); });
    // This step writes: the new row stays in the database, so the song search below joins against
    // one track more than was generated.
    measure("  ... add a placeholder track and move to it", [&] {
        (void)tracks->addNew();
        (void)tracks->update();
        (void)tracks->moveLast();
    });
    // The join has no DISTINCT, so an album comes back once for each of its tracks with that
    // title: two such tracks give two rows.
    measure("song search: albums holding one title (join)", [&] {
        keep = source(u"SELECT 音楽コレクション.アルバムID, 音楽コレクション.タイトル, "
                      u"音楽コレクション.ｱｰﾃｨｽﾄﾒｲ, 音楽コレクション.アーティスト名, "
                      u"音楽コレクション.ジャンル FROM 音楽コレクション INNER JOIN 収録曲 ON "
                      u"音楽コレクション.アルバムID = 収録曲.アルバムID WHERE 収録曲.収録曲 = ?"_s,
                      {u"夜明け"_s});
    });
    measure("register: one album's listening dates by date", [&] {
        keep = source(u"SELECT * FROM 視聴日 WHERE アルバムID =  777 ORDER BY 日付"_s);
    });
    // Reads ids and totals from a single table. The next step takes a hundred times as many rows
    // and joins the album table too, so the two figures differ for both reasons.
    measure("ranking: top row of a period", [&] {
        keep = source(u"SELECT TOP 10 アルバムID, 合計 FROM 視聴合計 WHERE 日付ID = ? ORDER BY "
                      u"視聴合計.合計 DESC"_s,
                      {u"総合"_s});
    });
    measure("ranking: best 1000 of a period (join)", [&] {
        keep = source(u"SELECT TOP 1000 視聴合計.アルバムID, 音楽コレクション.タイトル, "
                      u"音楽コレクション.アーティスト名, 視聴合計.合計 FROM 視聴合計 INNER JOIN "
                      u"音楽コレクション ON 視聴合計.アルバムID = 音楽コレクション.アルバムID "
                      u"WHERE 日付ID = ? ORDER BY 視聴合計.合計 DESC"_s,
                      {u"総合"_s});
    });
    // Opened outside any step, so its cost is in no row. It is declared before the combo, which
    // gets only a raw pointer to it, and so outlives the combo.
    auto rows = source(u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    measure("lookup combo: whole-table list (first page)", [&] {
        combo.setRowSource(rows.get(), u"ジャンル"_s,
                           u"SELECT DISTINCT 音楽コレクション.ジャンル FROM 音楽コレクション "
                           u"WHERE 0 <= アルバムID "_s);
    });
    // Relies on the step above having handed the combo its source and the genre query.
    measure("lookup combo: distinct genres at the drop-down (first page)",
            [&] { combo.lookupRefresh(); });
    // The query is put on the source itself and not through the combo, which was given the same
    // source and is still alive.
    measure("lookup combo: distinct titles at the drop-down (first page)", [&] {
        rows->setRecordSource(u"SELECT DISTINCT 音楽コレクション.タイトル FROM 音楽コレクション "
                              u"WHERE 0 <= アルバムID "_s);
        (void)rows->refresh();
    });
    return 0;
}
