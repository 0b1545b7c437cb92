#pragma once

// A collection database for the tests: an empty one written by NOTAKO's own
// tool from its schema, then filled with plain SQL.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace fixture {

inline bool exec(const QString &database, const QString &sql) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(database.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        qWarning("fixture SQL failed: %s", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

inline bool makeEmptyDatabase(const QString &path) {
    return QProcess::execute(QStringLiteral(KUMORIN_TEST_MKDB), {path}) == 0;
}

// Five albums of three genres; readings, titles and numbers sort differently.
// Album 3 has tracks entered out of 曲順 order and listenings over two years;
// album 9 was deleted and keeps its totals.
inline const char *collectionSql() {
    return R"SQL(
INSERT INTO 音楽コレクション VALUES
 (1, '夜明けのワルツ', 'ｻｸﾗ', '佐倉', 'ジャズ', '青盤', '1999/01/01', 'CD', '10', '2001/05/01', '2500', '初版'),
 (2, 'Blue Harbor', 'ｱｵｲ', '青井', 'ロック', 'Wave', '2003', 'LP', '8', '2003年4月1日', '3000', NULL),
 (3, '海辺の記憶', 'ﾏﾙﾔﾏ', '丸山', 'ジャズ', '青盤', '2010/10/10', 'CD', '3', '2011/02/03', '2800', '帯付き、美品'),
 (4, 'Zephyr, "the wind"', 'ｶﾜﾉ', '河野', 'クラシック', 'Orbis', '1988', 'SACD', '5', '2011/07/07', '4200', ''),
 (5, '静かな森', 'ｲﾄｳ', '伊藤', 'ジャズ', '青盤', '2015', 'CD', '12', '2016/01/01', '2100', NULL);
INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES
 (3, '2', '潮騒', 'B面'), (3, '1', '波の音', '名曲'), (3, '10', '夕凪', '---'),
 (1, '1', '朝の光', NULL);
INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES
 ('2023-05-01', 3, '023', '雨の日に'), ('2024-01-02', 3, '024', '初詣の帰り'),
 ('2024-01-02', 1, '024', NULL), ('2024-03-15', 5, '024', '静かな夜'),
 ('2024-03-15', 3, '024', 'ヘッドホンで'), ('2025-06-01', 2, '025', NULL);
INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES
 (3, '総合', 3), (1, '総合', 1), (5, '総合', 1), (2, '総合', 1), (9, '総合', 7),
 (3, '023', 1), (3, '024', 2), (1, '024', 1), (5, '024', 1), (2, '025', 1), (5, '024', 4);
)SQL";
}

inline QByteArray digest(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

struct Run {
    int exitCode = -1;
    QString out, err;
};

// The real program, as a script runs it.
inline Run kumorin(const QStringList &arguments, const QString &directory = QDir::tempPath()) {
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral(KUMORIN_TEST_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The text of a PDF as pdftotext reads it, page by page.
inline QStringList pdfPages(const QString &pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace fixture
