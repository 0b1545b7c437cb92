/*
 * Plays one run of the program in a child process and reads its printed account back in the
 * parent. startAndSave starts the program with scripted message boxes, types a title and saves it,
 * harming the disk or the file just before if asked, and has printBoxes list the boxes after each
 * phase. StartAndSave::parse takes that output apart, so the line tags, the order of the
 * tab-separated fields and the escaping must change on both sides together.
 */
#include "startandsave.h"

#include "notako/albums/registerforms.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/lookupindex.h"
#include "notako/reliability/formdriving.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// Shared by printer and parser; the order is also that of StartAndSave::boxes, so "save" is index
// 1 in both.
const char *const Phases[] = {"start", "save", "retry"};

void printBoxes(MessageBox::ScriptedAnswerer &answers, int phase) {
    for (const MessageBox::Shown &box : answers.shown()) {
        QString text = box.text;
        // Backslashes are doubled first; done last, that step would also double the ones just
        // added for CR and LF.
        text.replace(u'\\', u"\\\\"_s).replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
        std::printf("box\t%s\t%d\t%s\n", Phases[phase], box.style, qPrintable(text));
    }
    // Without this the next phase would list these boxes again as its own.
    answers.clear();
}

// Writes zeros until the disk takes no more.
void fill(const QString &path) {
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return;
    // Large blocks fill most of the space quickly, then single bytes take what is too small for a
    // block. The flush in each round matters because QFile buffers: a write alone can succeed with
    // the disk already full.
    const QByteArray block(64 * 1024, '\0');
    while (filler.write(block) > 0 && filler.flush()) {
    }
    QByteArray byte(1, '\0');
    while (filler.write(byte) > 0 && filler.flush()) {
    }
}
// Keeps the first 4096 bytes and the file's length, so only the content after them changes; the
// fixed seed gives the same damage on every run.
void damage(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(4096))
        return;
    QRandomGenerator random(7);
    QByteArray bytes(file.size() - 4096, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    file.write(bytes);
}
} // namespace

int startAndSave(const QString &appDir, Meanwhile meanwhile) {
    Shell::setUpApplication(*qApp);
    Shell::registerForms();
    Albums::registerForms();
    MessageBox::ScriptedAnswerer answers;
    const bool started = Startup::runIn(appDir);
    // Comes before the boxes are printed, so that a message from the backup check is listed under
    // "start" and not under "save".
    BackupCheck::finish();
    std::printf("started\t%d\n", int(started));
    printBoxes(answers, 0);
    if (started) {
        Form *form = FormManager::instance().show(u"CD_WRITE"_s);
        if (form)
            (void)QTest::qWaitForWindowActive(form);
        // The lookup lists' folded keys are brought up to date in the
        // background as the form shows; the disk fills once that is over.
        if (auto *combo = form ? form->findChild<Db::LookupCombo *>() : nullptr)
            if (combo->lookupIndex())
                combo->lookupIndex()->waitUntilCurrent();
        // Lies in the program directory so that it uses up the same disk as the database.
        const QString filler = QDir(appDir).filePath(u"filler"_s);
        if (meanwhile == Meanwhile::FillDisk)
            fill(filler);
        else if (meanwhile == Meanwhile::Damage)
            damage(QDir(appDir).filePath(u"ONBAKO.mdb"_s));
        auto *title = form ? form->findChild<QLineEdit *>(u"Text1"_s) : nullptr;
        if (title) {
            FormDriving::replaceText(title, u"新しい題名"_s);
            FormDriving::click(u"CD_WRITE"_s, u"SSCommand8"_s);
            printBoxes(answers, 1);
            // The title is not typed again: the retry saves whatever the box still holds after the
            // failed save.
            if (meanwhile == Meanwhile::FillDisk) {
                QFile::remove(filler);
                FormDriving::click(u"CD_WRITE"_s, u"SSCommand8"_s);
                printBoxes(answers, 2);
            }
            std::printf("title\t%s\n", qPrintable(title->text()));
        }
    }
    // Output to a pipe is held in a buffer; flushed here, the account survives even if closing the
    // forms goes wrong.
    std::fflush(stdout);
    answers.queue(MessageBox::Answer::Yes); // close without saving, if asked
    FormManager::instance().resetForTests();
    return 0;
}

// Undoes printBoxes' escaping in one pass from the left, so a doubled backslash followed by n
// becomes a backslash and n, not a line feed. A lone backslash at the very end is kept.
static QString unescape(const QString &text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\' || i + 1 == text.size()) {
            plain += text.at(i);
            continue;
        }
        const QChar next = text.at(++i);
        plain += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
    }
    return plain;
}

// Lines with other tags are skipped, and value() gives an empty string for an absent field, so
// empty output reads as not started, with no boxes and no title.
StartAndSave StartAndSave::parse(const QByteArray &output) {
    StartAndSave result;
    for (const QByteArray &line : output.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.value(0) == u"started") {
            result.started = fields.value(1) == u"1";
        } else if (fields.value(0) == u"title") {
            result.title = fields.value(1);
        } else if (fields.value(0) == u"box") {
            for (int phase = 0; phase < 3; ++phase) {
                if (fields.value(1) == QLatin1String(Phases[phase]))
                    result.boxes[phase] << unescape(fields.value(3));
            }
        }
    }
    return result;
}
