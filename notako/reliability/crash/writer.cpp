#include "writer.h"

#include "catalogcheck.h"
#include "report.h"

#include "notako/albums/cd_write.h"
#include "notako/albums/registerforms.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/dateformat.h"
#include "notako/listening/registerforms.h"
#include "notako/reliability/formdriving.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QApplication>
#include <QComboBox>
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
const QString Register = u"CD_CICYO"_s;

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
        auto *grid = control<Db::BoundGrid>(Tracks, u"DBGrid1"_s);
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

    // A listening through the register, the album handed over as the browser
    // does: 視聴日登録 adds today's; now and then its day is typed over with one
    // of another year, and a memo typed; the close (終了 or the close box) runs
    // the totals upkeep in one transaction. Only on an album of this child's,
    // so the log that the upkeep counted is the one read after it.
    void addListening() {
        const QString album = currentAlbum();
        if (!ownAlbums.contains(album))
            return;
        ProcessValues::SelectedAlbumId = album.toLongLong();
        ProcessValues::SelectedAlbumTitle = control<QLineEdit>(Write, u"Text1"_s)->text();
        ProcessValues::SelectedArtistName = control<QComboBox>(Write, u"DBCombo2"_s)->currentText();
        report.write({u"register"_s, album});
        Form *form = FormManager::instance().show(Register);
        if (!form || !QTest::qWaitForWindowActive(form))
            qFatal("the register did not open");
        FormDriving::click(Register, u"Command1"_s);
        QDate date = QDate::currentDate();
        QString memo;
        const bool registered = quiet();
        if (registered && random.bounded(2) == 0) {
            date = QDate(1990, 1, 1).addDays(random.bounded(365 * 35));
            FormDriving::typeCurrentCell(control<Db::BoundGrid>(Register, u"DBGrid1"_s),
                                         typedDate(date));
        }
        if (registered && random.bounded(2) == 0) {
            memo = next(u"メモ"_s);
            FormDriving::replaceText(control<QWidget>(Register, u"Text1"_s), memo);
        }
        report.write({u"upkeep"_s, album});
        if (random.bounded(2) == 0)
            FormDriving::click(Register, u"Command2"_s);
        else
            form->close(); // the close box
        if (FormManager::instance().isLoaded(Register))
            qFatal("the register did not close");
        FormManager::instance().activate(Write);
        if (!quiet() || !registered)
            return;
        // The key as the register stamps it: the year's last three digits.
        const QString key = u"%1"_s.arg(date.year() % 1000, 3, 10, QChar(u'0'));
        report.write({u"listen"_s, album, date.toString(Qt::ISODate), key, memo});
        report.write(
            {u"upkept"_s, album, readTotals(ProcessValues::DatabasePath).counted.value(album)});
    }

    // A day as an owner types it into the date cell, in one of the forms it takes.
    QString typedDate(const QDate &date) {
        switch (random.bounded(4)) {
        case 0:
            return Db::longDateText(date);
        case 1:
            return date.toString(u"yyyy/M/d"_s);
        case 2:
            return date.toString(Qt::ISODate);
        default: { // full-width, as an input method gives it
            QString text = Db::longDateText(date);
            for (QChar &c : text) {
                if (c.isDigit())
                    c = QChar(c.unicode() - u'0' + 0xFF10);
            }
            return text;
        }
        }
    }
};

} // namespace

int runWriter(const QString &appDir, const QString &reportPath, quint32 seed) {
    Shell::setUpApplication(*qApp);
    Shell::registerForms();
    Albums::registerForms();
    Listening::registerForms();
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
