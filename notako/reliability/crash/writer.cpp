#include "writer.h"

#include "report.h"

#include "notako/albums/cd_write.h"
#include "notako/albums/registerforms.h"
#include "notako/db/boundgrid.h"
#include "notako/db/connection.h"
#include "notako/reliability/formdriving.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString Write = u"CD_WRITE"_s;
const QString Tracks = u"CD_KYOKU"_s;

struct Writer {
    Report report;
    QRandomGenerator random;
    MessageBox::ScriptedAnswerer answers;
    QString tag; // tells this child's values from the others'
    int serial = 0;
    QSet<QString> ownAlbums;

    Writer(const QString &reportPath, quint32 seed)
        : report(reportPath)
        , random(seed)
        , tag(QString::number(seed, 36)) {}

    QString next(const QString &what) { return u"%1-%2-%3"_s.arg(what, tag).arg(++serial); }

    // True when no box came up; one that did is reported, it is a fault here.
    bool quiet() {
        const bool none = answers.shown().isEmpty();
        for (const MessageBox::Shown &box : answers.shown())
            report.write({u"box"_s, QString(box.text).replace(u'\n', u' ').replace(u'\r', u' ')});
        answers.clear();
        return none;
    }

    QString currentAlbum() const {
        return FormManager::instance().formAs<CD_WRITE>(Write)->albumNumberText();
    }

    template <typename T> T *control(const QString &form, const QString &name) const {
        return FormManager::instance().form(form)->findChild<T *>(name);
    }

    void addAlbum() {
        FormDriving::click(Write, u"SSCommand5"_s);
        if (!quiet())
            return;
        ownAlbums.insert(currentAlbum());
        report.write({u"album"_s, currentAlbum()});
    }

    // A few fields of the album on screen, then 保存.
    // Only on an album this child added: another writing at the same time
    // keeps to its own, so the last value saved on each is known.
    void saveFields() {
        const QString album = currentAlbum();
        if (!ownAlbums.contains(album))
            return;
        const struct {
            const char16_t *control;
            const char16_t *column;
        } fields[] = {{u"Text1", u"タイトル"},
                      {u"DBCombo2", u"アーティスト名"},
                      {u"Text2", u"リリース日"},
                      {u"Text6", u"備考"}};
        QList<QStringList> saved;
        for (const auto &field : fields) {
            if (random.bounded(2) == 0)
                continue;
            const QString value = next(u"値"_s);
            const QString column = QString::fromUtf16(field.column);
            report.write({u"try"_s, album, column, value});
            FormDriving::replaceText(control<QWidget>(Write, QString::fromUtf16(field.control)),
                                     value);
            saved << QStringList{u"field"_s, album, column, value};
        }
        FormDriving::click(Write, u"SSCommand8"_s);
        if (quiet()) {
            for (const QStringList &line : std::as_const(saved))
                report.write(line);
        }
    }

    // Opens the track form for the album on screen, types a row, closes it.
    void addTrack() {
        const QString album = currentAlbum();
        if (album.isEmpty())
            return;
        FormDriving::click(Write, u"Command1"_s);
        Form *form = FormManager::instance().form(Tracks);
        if (!form || !QTest::qWaitForWindowActive(form))
            qFatal("the track form did not open");
        auto *grid = control<db::BoundGrid>(Tracks, u"DBGrid1"_s);
        const QStringList cells{QString::number(random.bounded(1, 30)), next(u"曲"_s),
                                next(u"c"_s)};
        FormDriving::typeNewRow(grid, cells);
        FormDriving::click(Tracks, u"Command4"_s);
        if (quiet())
            report.write(QStringList{u"track"_s, album} + cells);
        FormDriving::click(Tracks, u"Command1"_s);
        (void)quiet();
        FormManager::instance().activate(Write);
    }

    // Closes the album form, which lets go of the database (its log is written
    // back and the file leaves write-ahead logging), and opens it again.
    void reopen() {
        report.write({u"closing"_s});
        FormManager::instance().unload(Write);
        (void)quiet();
        Form *form = FormManager::instance().show(Write);
        if (!form || !QTest::qWaitForWindowActive(form))
            qFatal("the album form did not open again");
        if (quiet())
            report.write({u"opened"_s});
    }

    // A listening and both totals it changes, in one transaction.
    // LISTENING FORMS: once notako/listening is merged, this becomes a press
    // of CD_CICYO's "視聴日登録" for the album and the register's closing,
    // which runs UpdateListeningTotals; the report line and its check stay.
    void addListening() {
        const QString album = currentAlbum();
        if (album.isEmpty())
            return;
        const QDate date = QDate(1990, 1, 1).addDays(random.bounded(365 * 35));
        const QString period = QString::number(date.year()); // PeriodKey comes with the register
        const QString memo = next(u"メモ"_s);
        db::Status status;
        auto connection = db::Connection::open(DatabasePath, &status);
        if (!connection)
            return report.write({u"box"_s, status.message()});
        db::ScopedTransaction transaction(*connection);
        status = transaction.beginStatus();
        const auto run = [&](const QString &sql, const QVariantList &values) {
            if (!status)
                return;
            db::Statement statement;
            status = statement.prepare(*connection, sql);
            if (status)
                status = statement.bind(values);
            if (status)
                status = statement.run();
        };
        run(u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES (?, ?, ?, ?)"_s,
            {date, album.toLongLong(), period, memo});
        for (const QString &key : {period, u"総合"_s}) {
            run(u"UPDATE 視聴合計 SET 合計 = 合計 + 1 WHERE アルバムID = ? AND 日付ID = ?"_s,
                {album.toLongLong(), key});
            run(u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) SELECT ?1, ?2, 1 WHERE NOT "
                u"EXISTS (SELECT 1 FROM 視聴合計 WHERE アルバムID = ?1 AND 日付ID = ?2)"_s,
                {album.toLongLong(), key});
        }
        if (status)
            status = transaction.commit();
        if (!status)
            return report.write({u"box"_s, status.message()});
        report.write({u"listen"_s, album, date.toString(Qt::ISODate), period, memo});
    }
};

} // namespace

int runWriter(const QString &appDir, const QString &reportPath, quint32 seed) {
    Shell::setUpApplication(*qApp);
    Shell::registerForms();
    Albums::registerForms();
    Startup::setPaths(appDir);
    Writer writer(reportPath, seed);
    Form *form = FormManager::instance().show(Write); // adds the first album when there is none
    if (!form || !QTest::qWaitForWindowActive(form))
        qFatal("the album form did not open");
    writer.quiet();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        // Of twenty: four albums, five saves, four tracks, six listenings, and
        // one close and reopen of the album form (which takes longest).
        const int pick = int(writer.random.bounded(20));
        if (pick < 4)
            writer.addAlbum();
        else if (pick < 9)
            writer.saveFields();
        else if (pick < 13)
            writer.addTrack();
        else if (pick < 19)
            writer.addListening();
        else
            writer.reopen();
    }
}
