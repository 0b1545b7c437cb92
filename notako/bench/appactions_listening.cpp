// The actions of the listening-date register and the ranking, in the order
// they run.
#include "appactions.h"

#include "appdriver.h"
#include "sqlbaseline.h"

#include "notako/shell/form.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/processvalues.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

const QString Cicyo = u"CD_CICYO"_s;
const QString Runki = u"CD_RUNKI"_s;

// The register open on the album with the most listenings, as the browser
// opens it.
void registerOnHeavyAlbum(AppDriver &d) {
    // The title and the artist go along with the key because the register takes all three, as the
    // first action below shows with the process values.
    const Samples &samples = programSamples();
    d.openOnAlbum(Cicyo, samples.heavyAlbum, samples.heavyTitle, samples.heavyArtist);
}

// Gives the key as text for splicing into SQL. It comes from the baseline's own samples, not from
// programSamples(), so that it fits the collection the baseline runs on.
QString heavy(const BaselineContext &b) {
    return QString::number(b.samples.heavyAlbum);
}

QList<Action> registerActions() {
    QList<Action> list;
    // The samples are read before the clock starts.
    list << Action{u"CD_CICYO: open on the album with the most listenings"_s,
                   Cicyo,
                   [](AppDriver &d) {
                       d.close(Cicyo);
                       (void)programSamples();
                   },
                   [](AppDriver &) -> QWidget * {
                       const Samples &samples = programSamples();
                       // The chosen album is handed over through process-wide values, so all three
                       // must be set before the form is shown. The form is shown directly here,
                       // without a click in the browser.
                       ProcessValues::SelectedAlbumId = samples.heavyAlbum;
                       ProcessValues::SelectedAlbumTitle = samples.heavyTitle;
                       ProcessValues::SelectedArtistName = samples.heavyArtist;
                       return FormManager::instance().show(Cicyo);
                   },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.rows(u"SELECT * FROM 視聴日 WHERE アルバムID = "_s + heavy(b) +
                                      u" ORDER BY 日付"_s,
                                  1);
                   },
                   u"the album's first listening by date"_s};
    list << Action{u"CD_CICYO: 視聴日登録 (today's listening)"_s,
                   Cicyo,
                   registerOnHeavyAlbum,
                   [](AppDriver &d) { return d.click(Cicyo, u"Command1"_s); },
                   nullptr,
                   [](BaselineContext &b) {
                       // The period key is the year without its first digit: for 2024 mid(1) gives
                       // '024', while the date itself is written in full, as 2024-05-01. The
                       // totals baseline below builds its key in the same way.
                       const QDate today = QDate::currentDate();
                       b.sql.exec(
                           u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('%1', %2, "
                           u"'%3')"_s.arg(today.toString(Qt::ISODate), heavy(b),
                                          QString::number(today.year()).mid(1)));
                   },
                   u"one listening inserted, committed"_s};
    // The unload brings the album's totals up to date: every listening's key
    // read and checked, the counts per key, the totals rows rewritten.
    list << Action{
        u"CD_CICYO: 終了 with the totals upkeep"_s,
        Cicyo,
        registerOnHeavyAlbum,
        [](AppDriver &d) -> QWidget * {
            // This button closes the register, so the main menu is returned as the window that
            // shows the result.
            d.click(Cicyo, u"Command2"_s);
            return d.form(u"CD_MAIN"_s);
        },
        nullptr,
        [](BaselineContext &b) {
            const QString album = heavy(b);
            // Takes the write lock at once, so the reads and the update that follow form one
            // transaction with a single commit.
            b.sql.exec(u"BEGIN IMMEDIATE"_s);
            b.sql.rows(u"SELECT rowid, 日付, 日付ID FROM 視聴日 WHERE アルバムID = "_s + album);
            // Counts the listenings of each period. Rows without a key, or with the key of the
            // overall total, would not belong to any one period.
            b.sql.rows(u"SELECT 日付ID, COUNT(*) FROM 視聴日 WHERE アルバムID = "_s + album +
                       u" AND 日付ID IS NOT NULL AND 日付ID <> '総合' GROUP BY 日付ID"_s);
            b.sql.rows(u"SELECT rowid, 日付ID, 合計 FROM 視聴合計 WHERE アルバムID = "_s + album +
                       u" ORDER BY 日付ID, rowid"_s);
            // Setting the column to itself performs the update but leaves the totals as they were,
            // so repeated runs do the same work. The call to arg() binds to the last literal only
            // and fills in the year key, such as '024', next to '総合'.
            b.sql.exec(u"UPDATE 視聴合計 SET 合計 = 合計 WHERE アルバムID = "_s + album +
                       u" AND 日付ID IN ('総合', '%1')"_s.arg(
                           QString::number(QDate::currentDate().year()).mid(1)));
            b.sql.exec(u"COMMIT"_s);
        },
        u"the upkeep's reads and two updates, one transaction"_s};
    return list;
}

// The ranking's ten queries, each placing the best album not yet placed, and
// the names of the ten.
void rankBaseline(BaselineContext &b, const QString &period) {
    // Grows by one exclusion per round. If album 7 wins the first round, the second asks for the
    // period "AND アルバムID <> 7", and the tenth carries nine exclusions. Each round uses only the
    // key of the first row, though the statement allows 10.
    QString placed;
    QList<qint64> albums;
    for (int r = 0; r < 10; ++r) {
        const qint64 album =
            b.sql.number(u"SELECT アルバムID, 合計 FROM 視聴合計 WHERE 日付ID = ?"_s + placed +
                             u" ORDER BY 合計 DESC, アルバムID LIMIT 10"_s,
                         {period});
        placed += u" AND アルバムID <> "_s + QString::number(album);
        albums << album;
    }
    // The names are read only after the ten places are settled, which makes 20 statements for one
    // ranking.
    for (qint64 album : albums)
        b.sql.rows(u"SELECT アーティスト名, タイトル FROM 音楽コレクション WHERE アルバムID = "_s +
                   QString::number(album));
}

// Equal totals are ordered by the lower album key, as in the rank queries above.
const QString Best1000 =
    u"SELECT 視聴合計.アルバムID, 音楽コレクション.タイトル, 音楽コレクション.アーティスト名, "
    u"視聴合計.合計 FROM 視聴合計 INNER JOIN 音楽コレクション ON "
    u"視聴合計.アルバムID = 音楽コレクション.アルバムID WHERE 視聴合計.日付ID = ? "
    u"ORDER BY 視聴合計.合計 DESC, 視聴合計.アルバムID LIMIT 1000"_s;

// The ranking's two buttons for one period.
QList<Action> periodActions(const QString &label, QString Samples::*sample, const QString &fixed) {
    // A null member pointer selects the fixed text, otherwise the sample is used and the fixed
    // text is ignored. So '総合' is passed as a constant, and the year is read from whichever
    // samples are given, the program's or the baseline's.
    const auto periodOf = [=](const Samples &samples) { return sample ? samples.*sample : fixed; };
    const auto typed = [=](AppDriver &d) {
        // Both buttons share this step, so each run starts with the period typed anew, and the
        // sample is read before the clock starts.
        d.open(Runki);
        d.typeInto(Runki, u"DBCombo1"_s, periodOf(programSamples()));
        d.settle();
    };
    return {Action{u"CD_RUNKI: 結果発表 for "_s + label, Runki, typed,
                   [](AppDriver &d) { return d.click(Runki, u"Command4"_s); }, nullptr,
                   [=](BaselineContext &b) { rankBaseline(b, periodOf(b.samples)); },
                   u"the 10 rank queries and the 10 names"_s},
            Action{u"CD_RUNKI: ベスト１０００ for "_s + label, Runki, typed,
                   [](AppDriver &d) { return d.click(Runki, u"Command7"_s); }, nullptr,
                   [=](BaselineContext &b) {
                       b.sql.rows(Best1000, SqlBaseline::Screen, {periodOf(b.samples)});
                   },
                   u"the first screen of the join"_s}};
}

// The form is opened once from the main menu and then stays open, since none of the actions after
// that closes it.
QList<Action> rankingActions() {
    QList<Action> list;
    list << Action{u"CD_RUNKI: open (視聴ランキング表示)"_s,
                   Runki,
                   [](AppDriver &d) { d.close(Runki); },
                   [](AppDriver &d) -> QWidget * {
                       d.click(u"CD_MAIN"_s, u"Command3"_s);
                       return d.form(Runki);
                   },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.rows(u"SELECT * FROM 音楽コレクション"_s, 1);
                       // Read twice because two of the form's three record sources stand on this
                       // table.
                       b.sql.rows(u"SELECT * FROM 視聴合計"_s, 1);
                       b.sql.rows(u"SELECT * FROM 視聴合計"_s, 1);
                   },
                   u"the first row of each of its 3 record sources"_s};
    // The periods come from the totals table, so its name and its key ID replace the album
    // defaults.
    list << lookupRefresh(Runki, u"DBCombo1"_s, u"日付ID"_s, u"視聴合計"_s, u"ID"_s);
    list << periodActions(u"総合"_s, nullptr, u"総合"_s);
    list << periodActions(u"the year with the most albums"_s, &Samples::year, QString());
    return list;
}

} // namespace

QList<Action> listeningActions() {
    // The register comes first: its last action ends on the main menu, where the ranking's opening
    // button is clicked.
    return registerActions() + rankingActions();
}
