// The reports as a script writes them: the real KUMORIN.exe on a small
// collection, each PDF read back with pdftotext and each CSV as bytes.
#include "fixture.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// "n / m" in the page header (pdftotext may close up the blanks).
bool hasPageNumber(const QString &text, int page, int pages) {
    // The word boundaries keep page 1 of 3 from matching inside "11 / 3" or "1 / 30".
    return QRegularExpression(u"\\b%1 ?/ ?%2\\b"_s.arg(page).arg(pages)).match(text).hasMatch();
}
} // namespace

// Runs the program as a separate process and judges it by its files, exit code and messages. The
// tests share one folder and one filled database, both prepared in initTestCase(). They must leave
// that database as it is; a test that needs other contents makes a database of its own in the
// folder.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfShowsTheRightRowsInOrder_data();
    void pdfShowsTheRightRowsInOrder();
    void longListIsNumberedPageByPage();
    void albumDetailsHoldEverything();
    void statisticsDrawChartsAsVectors();
    void emptyCollectionGivesHeadings_data();
    void emptyCollectionGivesHeadings();
    void csvHoldsTheTable();
    void readsWhileNotakoWrites();
    void unreadableDatabaseIsSaidPlainly_data();
    void unreadableDatabaseIsSaidPlainly();
    void commandLineMistakes_data();
    void commandLineMistakes();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes the report as a PDF and returns its pages' text; the database
    // must be byte for byte the same afterwards.
    QStringList pdf(const QString &database, const QStringList &arguments);

    // Removed with its contents when the test object goes.
    QTemporaryDir m_dir;
    QString m_database;
};

// A failure here stops the whole run, so a missing pdftotext is named once instead of failing each
// test in turn.
void TestReports::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
             "pdftotext is missing (package poppler-utils)");
    m_database = path(u"ONBAKO.mdb"_s);
    QVERIFY(fixture::makeEmptyDatabase(m_database));
    QVERIFY(fixture::exec(m_database, QString::fromUtf8(fixture::collectionSql())));
}

QStringList TestReports::pdf(const QString &database, const QStringList &arguments) {
    const QByteArray before = fixture::digest(database);
    const QString file = path(u"report.pdf"_s);
    // An old file would otherwise be read back as the result when the program writes none.
    QFile::remove(file);
    const fixture::Run run =
        fixture::kumorin(QStringList{u"--database"_s, database, u"--pdf"_s, file} + arguments);
    // QVERIFY2 and QCOMPARE leave their function with a plain return, which this one cannot do
    // because it returns a value. Inside a lambda they record the failure, and pdf() goes on to
    // read what there is.
    [&] { QVERIFY2(run.exitCode == 0, qPrintable(run.err)); }();
    [&] { QCOMPARE(fixture::digest(database), before); }();
    return fixture::pdfPages(file);
}

// Titles (or other texts) that must appear in this order, and ones that must not.
void TestReports::pdfShowsTheRightRowsInOrder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("inOrder");
    QTest::addColumn<QStringList>("absent");
    // Numbered like the albums they belong to, so the expected lists below read as album numbers.
    const QString t1 = u"夜明けのワルツ"_s, t2 = u"Blue Harbor"_s, t3 = u"海辺の記憶"_s,
                  t4 = u"Zephyr, \"the wind\""_s, t5 = u"静かな森"_s;
    // No --sort is given, so this also pins the default order. The readings ｱｵｲ, ｲﾄｳ, ｶﾜﾉ, ｻｸﾗ,
    // ﾏﾙﾔﾏ belong to albums 2, 5, 4, 1 and 3.
    QTest::newRow("collection by reading") << QStringList{u"--report"_s, u"collection"_s}
                                           << QStringList{t2, t5, t4, t1, t3} << QStringList{};
    QTest::newRow("collection by number")
        << QStringList{u"--report"_s, u"collection"_s, u"--sort"_s, u"number"_s}
        << QStringList{t1, t2, t3, t4, t5} << QStringList{};
    // Album 2's purchase date is written 2003年4月1日, unlike the others, and still has to fall
    // between 2001 and 2011.
    QTest::newRow("collection by purchase")
        << QStringList{u"--report"_s, u"collection"_s, u"--sort"_s, u"purchase"_s}
        << QStringList{t1, t2, t3, t4, t5} << QStringList{};
    // The titles begin with 夜, 海 and 静, which is also their order in Unicode.
    QTest::newRow("one genre") << QStringList{u"--report"_s, u"collection"_s, u"--genre"_s,
                                              u"ジャズ"_s,   u"--sort"_s,     u"title"_s}
                               << QStringList{t1, t3, t5} << QStringList{t2, t4};
    // Both albums were bought in 2011 and stand in the default order, ｶﾜﾉ before ﾏﾙﾔﾏ.
    QTest::newRow("one purchase year")
        << QStringList{u"--report"_s, u"collection"_s, u"--purchase-year"_s, u"2011"_s}
        << QStringList{t4, t3} << QStringList{t1, t2, t5};
    // Album 4 is the one SACD. Its artist 河野 must be absent because that column is not ticked.
    QTest::newRow("ticked columns")
        << QStringList{u"--report"_s,          u"collection"_s, u"--columns"_s,
                       u"タイトル,レーベル"_s, u"--medium"_s,   u"SACD"_s}
        << QStringList{u"タイトル"_s, u"レーベル"_s, t4, u"Orbis"_s}
        << QStringList{u"アーティスト名"_s, u"河野"_s, t1};
    // Overall: the deleted album 9 keeps first place without a title; equal
    // totals in album order.
    QTest::newRow("ranking overall")
        << QStringList{u"--report"_s, u"ranking"_s, u"--top"_s, u"100"_s}
        << QStringList{u"期間：総合"_s, u"9"_s, u"7"_s, t3, t1, t2, t5} << QStringList{};
    // A year: album 5's larger row of the period counts, once.
    QTest::newRow("ranking of a year")
        << QStringList{u"--report"_s, u"ranking"_s, u"--year"_s, u"2024"_s}
        << QStringList{u"期間：2024年（024）"_s, t5, t3, t1} << QStringList{t2, u"総合"_s};
    // Within a day the listenings stand in the order they were entered: album 3 before 1, then 5
    // before 3. Album 3's note from 2023 and album 2, heard in 2025, lie outside the range.
    QTest::newRow("history") << QStringList{u"--report"_s,   u"history"_s, u"--from"_s,
                                            u"2024-01-01"_s, u"--to"_s,    u"2024-12-31"_s}
                             << QStringList{u"2024年1月2日"_s,  t3, u"初詣の帰り"_s, t1,
                                            u"2024年3月15日"_s, t5, u"静かな夜"_s,   t3,
                                            u"ヘッドホンで"_s}
                             << QStringList{u"雨の日に"_s, t2};
}

void TestReports::pdfShowsTheRightRowsInOrder() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, inOrder);
    QFETCH(QStringList, absent);
    const QStringList pages = pdf(m_database, arguments);
    QCOMPARE(pages.size(), 1);
    const QString text = pages.first();
    QVERIFY2(hasPageNumber(text, 1, 1), qPrintable(text));
    // Each search starts behind the previous match, which is what checks the order. A text listed
    // twice, such as album 3's title in the history, must therefore appear twice.
    qsizetype at = 0;
    for (const QString &expected : inOrder) {
        const qsizetype found = text.indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + u" missing or out of order in\n"_s + text));
        at = found + expected.size();
    }
    for (const QString &unexpected : absent)
        QVERIFY2(!text.contains(unexpected), qPrintable(unexpected));
}

void TestReports::longListIsNumberedPageByPage() {
    // 130 albums: three pages, every title once, rows in number order
    // across the page breaks.
    const QString database = path(u"long.mdb"_s);
    QVERIFY(fixture::makeEmptyDatabase(database));
    // One transaction for the whole batch, as SQLite would otherwise commit each INSERT by itself.
    QString sql = u"BEGIN;"_s;
    for (int i = 1; i <= 130; ++i)
        sql +=
            u"INSERT INTO 音楽コレクション (タイトル, アーティスト名) VALUES ('曲集%1番', '演奏者');"_s
                .arg(i, 3, 10, QChar(u'0'));
    // A title somewhat too long for its column is squeezed, not cut.
    const QString longTitle = u"交響曲第九番ニ短調「合唱付き」ベルリン・フィルハーモニー管弦楽団"_s;
    // Entered last, so in number order it belongs on the last page. It does not fit the 曲集 pattern
    // and stays out of the count below.
    sql += u"INSERT INTO 音楽コレクション (タイトル) VALUES ('"_s + longTitle + u"');"_s;
    QVERIFY(fixture::exec(database, sql + u"COMMIT;"_s));
    const QStringList pages =
        pdf(database, {u"--report"_s, u"collection"_s, u"--sort"_s, u"number"_s});
    QVERIFY2(pages.last().contains(longTitle), qPrintable(pages.last()));
    QCOMPARE(pages.size(), 3);
    // Carried across the pages, so a title missing, repeated or out of order breaks the comparison
    // at that point. After 130 matches it stands at 131.
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        QVERIFY(hasPageNumber(pages[p], p + 1, 3));
        static const QRegularExpression title(u"曲集(\\d{3})番"_s);
        for (auto match = title.globalMatch(pages[p]); match.hasNext();)
            QCOMPARE(match.next().captured(1).toInt(), next++);
    }
    QCOMPARE(next, 131);
    // Landscape holds fewer rows a page.
    QVERIFY(pdf(database, {u"--report"_s, u"collection"_s, u"--landscape"_s}).size() > 3);
}

void TestReports::albumDetailsHoldEverything() {
    const QStringList pages = pdf(m_database, {u"--report"_s, u"album"_s, u"--album"_s, u"3"_s});
    QCOMPARE(pages.size(), 1);
    const QString text = pages.first();
    for (const QString &field :
         {u"海辺の記憶"_s, u"ﾏﾙﾔﾏ"_s, u"丸山"_s, u"ジャズ"_s, u"青盤"_s, u"2010/10/10"_s, u"CD"_s,
          u"2011/02/03"_s, u"2800"_s, u"帯付き、美品"_s})
        QVERIFY2(text.contains(field), qPrintable(field));
    // Tracks as entered, not in 曲順's order.
    QVERIFY(text.indexOf(u"潮騒"_s) < text.indexOf(u"波の音"_s));
    // The tracks were entered with 曲順 2, 1 and 10. Together with the check above this pins the
    // order of entry, where sorting would put 波の音 first.
    QVERIFY(text.indexOf(u"波の音"_s) < text.indexOf(u"夕凪"_s));
    QVERIFY(text.contains(u"名曲"_s));
    // Listening days run from the oldest to the newest.
    QVERIFY(text.indexOf(u"2023年5月1日"_s) < text.indexOf(u"2024年3月15日"_s));
    QVERIFY(text.contains(u"ヘッドホンで"_s));
    // Album 3 was heard once in 2023 and twice in 2024, 3 in total. The option lets the dots run
    // across lines, and the word boundaries keep 1 from matching the start of a longer number.
    static const QRegularExpression perYear(u"2023\\s+1\\b.*2024\\s+2\\b.*総合\\s+3\\b"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(perYear.match(text).hasMatch(), qPrintable(text));

    // Every album of the list, one from each page on, in the list's order.
    const QStringList all = pdf(m_database, {u"--report"_s, u"album"_s, u"--genre"_s, u"ジャズ"_s,
                                             u"--sort"_s, u"number"_s});
    // Albums 1, 3 and 5 are the jazz ones, one page each.
    QCOMPARE(all.size(), 3);
    QVERIFY(all[0].contains(u"夜明けのワルツ"_s) && hasPageNumber(all[0], 1, 3));
    QVERIFY(all[1].contains(u"海辺の記憶"_s) && hasPageNumber(all[1], 2, 3));
    // The previous album's title must be gone, which shows that its page ended before this one.
    QVERIFY(all[2].contains(u"静かな森"_s) && !all[2].contains(u"海辺の記憶"_s));
}

void TestReports::statisticsDrawChartsAsVectors() {
    const QStringList pages =
        pdf(m_database, {u"--report"_s, u"statistics"_s, u"--year"_s, u"2024"_s});
    QCOMPARE(pages.size(), 4);
    // The charts' own texts: titles, the years and months on their axes.
    QVERIFY(pages[0].contains(u"視聴回数（年別）"_s));
    // The fixture has listenings in exactly these three years.
    for (const QString &year : {u"2023"_s, u"2024"_s, u"2025"_s})
        QVERIFY2(pages[0].contains(year), qPrintable(pages[0]));
    QVERIFY(pages[0].contains(u"視聴回数（2024年の月別）"_s) && pages[0].contains(u"12月"_s));
    QVERIFY(pages[1].contains(u"ジャンル（所有枚数）"_s) && pages[1].contains(u"ジャズ"_s));
    // Albums 1, 3 and 5 of the five are CDs: 3 / 5 is 60.0%.
    QVERIFY(pages[2].contains(u"CD 3 枚（60.0%）"_s));
    // 年間まとめ 2024: two days, four listenings, three albums, two heard first.
    const QString summary = QString(pages[3]).remove(u' ');
    QVERIFY2(summary.contains(u"2日"_s) && summary.contains(u"4回"_s) &&
                 summary.contains(u"3枚"_s) && summary.contains(u"2枚"_s),
             qPrintable(pages[3]));
    // In the year's top ten, album 5 leads with its larger 2024 row of 4, ahead of album 3 with 2.
    QVERIFY(pages[3].indexOf(u"静かな森"_s) < pages[3].indexOf(u"海辺の記憶"_s));
    // Drawn, not pasted in as pictures.
    QProcess images;
    // Looks at the file the pdf() call above left behind, so no other report may be written in
    // between.
    images.start(u"pdfimages"_s, {u"-list"_s, path(u"report.pdf"_s)});
    QVERIFY(images.waitForFinished());
    // pdfimages prints two heading lines even for a file without pictures; trimmed, they hold one
    // line break. Each picture would add another.
    QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).trimmed().count(u'\n'), 1);
}

void TestReports::emptyCollectionGivesHeadings_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("collection") << u"collection"_s
                                << QStringList{u"音楽コレクション一覧"_s, u"タイトル"_s,
                                               u"該当するアルバムはありません。"_s};
    QTest::newRow("album") << u"album"_s
                           << QStringList{u"アルバム詳細"_s, u"該当するアルバムはありません。"_s};
    // The ranking is expected to show its column headings even without rows.
    QTest::newRow("ranking") << u"ranking"_s
                             << QStringList{u"視聴ランキング"_s, u"順位"_s, u"合計"_s};
    QTest::newRow("history") << u"history"_s
                             << QStringList{u"視聴履歴"_s, u"メモ"_s,
                                            u"この期間の視聴日はありません。"_s};
    QTest::newRow("statistics") << u"statistics"_s
                                << QStringList{u"視聴回数（年別）"_s, u"データがありません。"_s};
}

void TestReports::emptyCollectionGivesHeadings() {
    QFETCH(QString, report);
    QFETCH(QStringList, texts);
    const QString database = path(u"empty.mdb"_s);
    QVERIFY(fixture::makeEmptyDatabase(database));
    const QStringList pages = pdf(database, {u"--report"_s, report});
    QVERIFY(!pages.isEmpty());
    // The total is taken from the result, since the number of pages differs by report: the
    // statistics have four even when empty.
    QVERIFY(hasPageNumber(pages.first(), 1, int(pages.size())));
    for (const QString &text : texts)
        QVERIFY2(pages.first().contains(text), qPrintable(text + u"\n"_s + pages.first()));
}

void TestReports::csvHoldsTheTable() {
    const QString csv = path(u"ranking.csv"_s);
    const QByteArray before = fixture::digest(m_database);
    fixture::Run run = fixture::kumorin(
        {u"--database"_s, m_database, u"--report"_s, u"ranking"_s, u"--csv"_s, csv});
    QCOMPARE(run.exitCode, 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the UTF-8 mark at the start and the CRLF line ends count too.
    // Deleted album 9 keeps its place with empty title and artist. Albums 1, 2 and 5 tie at 1,
    // stand in number order and still get the ranks 3, 4 and 5.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                        "順位,アルバムID,タイトル,アーティスト名,合計\r\n"
                                        "1,9,,,7\r\n"
                                        "2,3,海辺の記憶,丸山,3\r\n"
                                        "3,1,夜明けのワルツ,佐倉,1\r\n"
                                        "4,2,Blue Harbor,青井,1\r\n"
                                        "5,5,静かな森,伊藤,1\r\n"));
    // Quoting of a comma and quotes; the ticked columns only.
    run = fixture::kumorin({u"--database"_s, m_database, u"--report"_s, u"collection"_s,
                            u"--columns"_s, u"アルバムID,タイトル"_s, u"--genre"_s, u"クラシック"_s,
                            u"--csv"_s, csv});
    QCOMPARE(run.exitCode, 0);
    // Closed and opened again, so that reading starts at the beginning of the newly written file.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The title holds a comma and quotes, so the field is put in quotes and those inside it are
    // doubled.
    QCOMPARE(file.readAll(),
             QByteArray("\xEF\xBB\xBF"
                        "アルバムID,タイトル\r\n4,\"Zephyr, \"\"the wind\"\"\"\r\n"));
    // The digest was taken before the first run, so this covers both exports.
    QCOMPARE(fixture::digest(m_database), before);
    // Statistics are charts, not a table.
    QCOMPARE(fixture::kumorin(
                 {u"--database"_s, m_database, u"--report"_s, u"statistics"_s, u"--csv"_s, csv})
                 .exitCode,
             2);
}

void TestReports::readsWhileNotakoWrites() {
    // NOTAKO keeps the file in write-ahead logging and has a save half done:
    // the report reads what was committed, and does not wait for the writer.
    const QString database = path(u"busy.mdb"_s);
    QVERIFY(fixture::makeEmptyDatabase(database));
    QVERIFY(fixture::exec(database, QString::fromUtf8(fixture::collectionSql())));
    sqlite3 *writer = nullptr;
    QCOMPARE(sqlite3_open(database.toUtf8().constData(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the row stays uncommitted while the
    // program runs. The journal mode has to be set before the transaction, since SQLite cannot
    // change it inside one.
    QCOMPARE(sqlite3_exec(writer,
                          "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; "
                          "INSERT INTO 音楽コレクション (タイトル) VALUES ('書きかけのアルバム');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    const QStringList pages = pdf(database, {u"--report"_s, u"collection"_s});
    // The commit comes after the report was read, which also shows that the reader did not disturb
    // the writer's transaction.
    QCOMPARE(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().contains(u"静かな森"_s));
    // The committed album is there, the pending one is not.
    QVERIFY(!pages.first().contains(u"書きかけのアルバム"_s));
}

// kind names the database file and picks how it is spoiled; message is a part of what the user
// must be told.
void TestReports::unreadableDatabaseIsSaidPlainly_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << u"missing"_s << u"が見つかりません。"_s;
    QTest::newRow("not a database")
        << u"garbage"_s << u"は壊れているか、データベースではありません。"_s;
    // The message has to name both the table and the column, as the schema check words it.
    QTest::newRow("a column missing") << u"column"_s << u"表「視聴日」に列「メモ」がありません。"_s;
    QTest::newRow("locked") << u"locked"_s << u"は他のプログラムが使用中のため"_s;
}

// For "missing" no file is made at all, and its digest is empty before and after.
void TestReports::unreadableDatabaseIsSaidPlainly() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString database = path(kind + u".mdb"_s);
    sqlite3 *holder = nullptr;
    if (kind == u"garbage"_s) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Long enough to hold a SQLite header, but without one, so SQLite reports that it is not a
        // database.
        file.write(QByteArray(8192, 'x'));
    } else if (kind == u"column"_s) {
        QVERIFY(fixture::makeEmptyDatabase(database));
        QVERIFY(fixture::exec(database, u"ALTER TABLE 視聴日 DROP COLUMN メモ"_s));
    } else if (kind == u"locked"_s) {
        // Made here, ahead of the digest; the lock follows further down.
        QVERIFY(fixture::makeEmptyDatabase(database));
    }
    // Read before the lock is taken: closing any handle of the file would
    // drop this process's locks on it.
    const QByteArray before = fixture::digest(database);
    if (kind == u"locked"_s) {
        // Another program holds the file exclusively (no write-ahead log).
        QCOMPARE(sqlite3_open(database.toUtf8().constData(), &holder), SQLITE_OK);
        // Without a write-ahead log an exclusive lock shuts out readers as well. The program waits
        // out its busy timeout of 5000 ms before it gives up, so this row takes some seconds.
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
    }
    const QString out = path(u"unread.pdf"_s);
    const fixture::Run run = fixture::kumorin(
        {u"--database"_s, database, u"--report"_s, u"collection"_s, u"--pdf"_s, out});
    // Closed after the program has ended, as the lock must last for its whole run. In the other
    // cases holder is null, which sqlite3_close accepts.
    sqlite3_close(holder);
    // An unreadable database ends with 1, a mistake on the command line with 2.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The failure must not leave a PDF behind, not even an empty one.
    QVERIFY(!QFile::exists(out));
    QCOMPARE(fixture::digest(database), before);
}

// Help is no mistake and ends with 0, the others with 2. No row names a database, so the message
// must be about the argument itself.
void TestReports::commandLineMistakes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"--report <NAME>"_s;
    QTest::newRow("unknown report")
        << QStringList{u"--report"_s, u"list"_s, u"--pdf"_s, u"never.pdf"_s} << 2
        << u"レポート名「list」はありません。"_s;
    QTest::newRow("no output") << QStringList{u"--report"_s, u"collection"_s} << 2
                               << u"--pdf か --csv"_s;
    QTest::newRow("bad sort") << QStringList{u"--report"_s, u"collection"_s, u"--sort"_s,
                                             u"price"_s,    u"--pdf"_s,      u"x"_s}
                              << 2 << u"並び順「price」はありません。"_s;
    // 5 is refused as a value of --top, while the ranking test above passes 100.
    QTest::newRow("bad top") << QStringList{u"--report"_s, u"ranking"_s, u"--top"_s,
                                            u"5"_s,        u"--pdf"_s,   u"x"_s}
                             << 2 << u"--top"_s;
    // Dates are taken with hyphens; the message shows one in the accepted form.
    QTest::newRow("bad date") << QStringList{u"--report"_s,   u"history"_s, u"--from"_s,
                                             u"2024/01/01"_s, u"--pdf"_s,   u"x"_s}
                              << 2 << u"2024-03-01"_s;
}

void TestReports::commandLineMistakes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // Run in the temporary folder: a mistake must write nothing there.
    const fixture::Run run = fixture::kumorin(arguments, m_dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!QFile::exists(path(u"never.pdf"_s)));
    // Both streams are searched together, so the test does not depend on which of them carries the
    // text.
    QVERIFY2((run.out + run.err).contains(output), qPrintable(run.out + run.err));
}

// No GUI application is needed here, since the reports are drawn in the program's own process.
QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
