/*
 * Fills the test database with a small, predictable collection and opens forms on top of it. Every
 * value is built from the album and track numbers, so a test can work out what a form should show.
 * Opening a form first sets the selected album, then shows the forms listed as coming before it.
 */
#include "formsfixture.h"

#include "notako/allforms.h"
#include "notako/shell/processvalues.h"

using namespace Qt::StringLiterals;

FormsFixture::FormsFixture() {
    registerAllForms();
    for (int album = 1; album <= 3; ++album) {
        dir->exec(u"INSERT INTO 音楽コレクション (タイトル, ｱｰﾃｨｽﾄﾒｲ, アーティスト名, ジャンル) "
                  "VALUES ('アルバム%1', 'ｱｰﾃｨｽﾄ%1', 'アーティスト%1', 'ジャズ')"_s.arg(album));
        for (int track = 1; track <= 3; ++track) {
            // The album is named by the loop's number, so the rows match only if the new database
            // numbers its albums from 1.
            dir->exec(u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) "
                      "VALUES (%1, '%2', '曲%1-%2', '')"_s.arg(album)
                          .arg(track));
            dir->exec(u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) "
                      "VALUES ('2024-0%2-01', %1, '024', 'メモ%2')"_s.arg(album)
                          .arg(track));
        }
        // Totals differ by album, 3, 6 and 9, so album 3 ranks highest.
        dir->exec(
            u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (%1, '024', %2)"_s.arg(album)
                .arg(album * 3));
    }
}

QStringList FormsFixture::formNames() {
    return {u"CD_MAIN"_s,  u"CD_VERSION"_s, u"CD_WRITE"_s, u"CD_KYOKU"_s,
            u"CD_TOURO"_s, u"CD_PRINT"_s,   u"CD_PRKYO"_s, u"CD_PRDAY"_s,
            u"CD_SAKYO"_s, u"CD_CICYO"_s,   u"CD_RUNKI"_s};
}

void FormsFixture::addFormRows() {
    QTest::addColumn<QString>("form");
    for (const QString &form : formNames())
        QTest::newRow(qPrintable(form)) << form;
}

// CD_KYOKU, for example, shows CD_MAIN, then CD_WRITE, then itself; a form without an entry is
// shown directly.
Form *FormsFixture::open(const QString &form) {
    static const QHash<QString, QStringList> before = {
        {u"CD_VERSION"_s, {u"CD_MAIN"_s}},
        {u"CD_WRITE"_s, {u"CD_MAIN"_s}},
        {u"CD_KYOKU"_s, {u"CD_MAIN"_s, u"CD_WRITE"_s}},
        {u"CD_PRINT"_s, {u"CD_TOURO"_s}},
        {u"CD_PRKYO"_s, {u"CD_TOURO"_s, u"CD_PRINT"_s}},
        {u"CD_PRDAY"_s, {u"CD_TOURO"_s, u"CD_PRINT"_s}},
        {u"CD_CICYO"_s, {u"CD_TOURO"_s}},
    };
    ProcessValues::SelectedAlbumId = 1;
    ProcessValues::SelectedAlbumTitle = u"アルバム1"_s;
    ProcessValues::SelectedArtistName = u"アーティスト1"_s;
    for (const QString &name : before.value(form))
        show(name);
    return show(form);
}
