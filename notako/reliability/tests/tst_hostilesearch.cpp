// Hostile text stored through the album forms is found by the searches that
// the owner uses, exactly: the collection browser with each of its four
// criteria and all of them together, the song-title search; and a hostile
// period asked of the ranking finds nothing and leaves the form working.
// Beside each album stands one whose values are near misses of its own.
#include "hostiletexts.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/browse/tests/browsefixture.h"
#include "notako/listening/registerforms.h"
#include "notako/reliability/formdriving.h"

#include <QApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {
const QString Write = u"CD_WRITE"_s;
const QString Tracks = u"CD_KYOKU"_s;
const QString Browser = u"CD_TOURO"_s;
const QString SongSearch = u"CD_SAKYO"_s;
const QString Ranking = u"CD_RUNKI"_s;
// The browser's criteria in their order: title, artist name reading, artist
// name, genre; and the album form's controls of the same columns.
const QStringList Criteria = {u"DBCombo1"_s, u"DBCombo4"_s, u"DBCombo2"_s, u"DBCombo3"_s};
const QStringList AlbumControls = {u"Text1"_s, u"DBCombo1"_s, u"DBCombo2"_s, u"DBCombo3"_s};

QString quoted(const QString &text) {
    return u'\'' + QString(text).replace(u'\'', u"''"_s) + u'\'';
}

struct SearchFixture : BrowseFixture {
    SearchFixture() { Listening::registerForms(); }
};
} // namespace

class HostileSearchTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<SearchFixture>(); }
    void cleanup() { m_f.reset(); }

    void browserAndSongSearch_data() { addHostileTextRows(true); }
    void browserAndSongSearch();
    void rankingPeriod_data() { addHostileTextRows(true); }
    void rankingPeriod();

private:
    void storeThroughTheAlbumForms(const QString &value) const;
    QString browse(const QStringList &criteria) const {
        for (int i = 0; i < Criteria.size(); ++i)
            m_f->typeCombo(Browser, Criteria.at(i), criteria.value(i));
        m_f->click(Browser, u"Command2"_s);
        return m_f->gridColumn(Browser, u"DBGrid1"_s);
    }
    QString searchSongs(const QString &title) const {
        m_f->typeCombo(SongSearch, u"DBCombo1"_s, title);
        m_f->click(SongSearch, u"Command2"_s);
        return m_f->gridColumn(SongSearch, u"DBGrid1"_s);
    }
    std::unique_ptr<SearchFixture> m_f;
};

// A new album with the value in the four searched columns, and a track
// titled with it, typed into CD_WRITE and CD_KYOKU.
void HostileSearchTest::storeThroughTheAlbumForms(const QString &value) const {
    m_f->show(Write);
    m_f->click(Write, u"SSCommand5"_s); // 追加
    for (const QString &control : AlbumControls)
        FormDriving::replaceText(m_f->child<QWidget>(Write, control), value);
    m_f->click(Write, u"SSCommand8"_s); // 保存
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(QApplication::activeWindow() == FormManager::instance().form(Tracks));
    FormDriving::typeNewRow(m_f->child<Db::BoundGrid>(Tracks, u"DBGrid1"_s),
                            {u"1"_s, value, u"c"_s});
    m_f->click(Tracks, u"Command4"_s);
    m_f->click(Tracks, u"Command1"_s);
    m_f->activate(Write);
    m_f->click(Write, u"SSCommand7"_s);
}

void HostileSearchTest::browserAndSongSearch() {
    QFETCH(QString, value);
    QFETCH(QString, nearMiss);
    // 1: the near misses; 2: the value, through the forms; 3: the value as
    // title only, and as a track title.
    m_f->seedAlbums({{nearMiss, nearMiss, nearMiss, nearMiss}});
    m_f->seedTracks(1, {nearMiss});
    storeThroughTheAlbumForms(value);
    m_f->seedAlbums({{value, u"other"_s, u"other"_s, u"other"_s}});
    m_f->seedTracks(3, {value});
    QCOMPARE(m_f->dir->column(u"SELECT アルバムID FROM 音楽コレクション WHERE タイトル = %1 AND "
                              u"ｱｰﾃｨｽﾄﾒｲ = タイトル AND アーティスト名 = タイトル AND "
                              u"ジャンル = タイトル"_s.arg(quoted(value))),
             u"2"_s);

    m_f->show(Browser);
    QCOMPARE(browse({value}), u"2|3"_s);
    QCOMPARE(browse({{}, value}), u"2"_s);
    QCOMPARE(browse({{}, {}, value}), u"2"_s);
    QCOMPARE(browse({{}, {}, {}, value}), u"2"_s);
    QCOMPARE(browse({value, value, value, value}), u"2"_s);
    QCOMPARE(browse({nearMiss, nearMiss, nearMiss, nearMiss}), u"1"_s);
    // Each list offers the value once, apart from its near miss.
    for (const QString &name : Criteria) {
        auto *list = m_f->child<Db::LookupCombo>(Browser, name);
        list->lookupRefresh();
        QStringList offered;
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        QCOMPARE(offered.count(value), 1);
        QCOMPARE(offered.count(nearMiss), 1);
    }

    m_f->show(SongSearch);
    QCOMPARE(searchSongs(value), u"2|3"_s);
    QCOMPARE(searchSongs(nearMiss), u"1"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
}

void HostileSearchTest::rankingPeriod() {
    QFETCH(QString, value);
    QFETCH(QString, nearMiss);
    m_f->seedAlbums({{u"A"_s, {}, u"a"_s}});
    m_f->dir->exec(u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (1, '026', 2), "
                   u"(1, '総合', 3), (1, %1, 1)"_s.arg(quoted(nearMiss)));
    m_f->show(Ranking);
    const auto rank = [this](int k, const char *array) {
        return m_f->child<QLineEdit>(Ranking, u"%1(%2)"_s.arg(QLatin1String(array)).arg(k))->text();
    };
    auto *best = m_f->child<Db::BoundGrid>(Ranking, u"DBGrid2"_s);
    m_f->typeCombo(Ranking, u"DBCombo1"_s, value);
    m_f->click(Ranking, u"Command4"_s); // 結果発表
    for (int k = 0; k < 10; ++k)
        QCOMPARE(rank(k, "Text1") + rank(k, "Text5") + rank(k, "Text2"), u"0"_s);
    m_f->click(Ranking, u"Command7"_s); // ベスト１０００
    QCOMPARE(best->model()->rowCount(), 0);
    QVERIFY(m_f->answers->shown().isEmpty());
    // The form goes on working: the near miss and a period of its own are found.
    m_f->typeCombo(Ranking, u"DBCombo1"_s, nearMiss);
    m_f->click(Ranking, u"Command4"_s);
    QCOMPARE(rank(0, "Text1") + u'/' + rank(0, "Text2") + u'/' + rank(1, "Text2"), u"A/1/0"_s);
    m_f->typeCombo(Ranking, u"DBCombo1"_s, u"総合"_s);
    m_f->click(Ranking, u"Command7"_s);
    QCOMPARE(best->model()->rowCount(), 1);
    QCOMPARE(m_f->child<QComboBox>(Ranking, u"DBCombo1"_s)->currentText(), u"総合"_s);
}

QTEST_MAIN(HostileSearchTest)
#include "tst_hostilesearch.moc"
