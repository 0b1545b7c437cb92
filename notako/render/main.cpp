// notako_render: draws NOTAKO's windows offscreen into PNG files, to look at
// them without a display and for the README.
//
//   notako_render [--appdir DIR] [--album N] OUTDIR [FORM ...]
//
// Without --appdir the windows work on a temporary program directory with a
// fresh, empty database; with it, on DIR and its ONBAKO.mdb as they are (the
// forms may write to it, as when used). No backup is made. The forms are shown
// through the form manager in the order given, so a form that needs another
// one open comes after it (CD_WRITE CD_KYOKU), and each is written to
// OUTDIR/<FORM>.png. Without form names: CD_MAIN, CD_VERSION, then every
// other registered form. Message boxes are answered with OK / No and listed
// on standard error. --album N hands album N of the database over as the
// browser does (SelectedAlbumId, its title and artist), for the forms that
// show one album.
#include "notako/allforms.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/core/schema.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int usage() {
    std::fprintf(stderr, "usage: notako_render [--appdir DIR] [--album N] OUTDIR [FORM ...]\n");
    return 2;
}

void handOver(qint64 album) {
    Db::DataSource source(u"HandOver"_s);
    source.setDatabaseName(ProcessValues::DatabasePath);
    source.setRecordSource(
        u"SELECT タイトル, アーティスト名 FROM 音楽コレクション WHERE アルバムID = "_s +
        Db::sqlNumber(album));
    (void)source.refresh();
    ProcessValues::SelectedAlbumId = album;
    ProcessValues::SelectedAlbumTitle = source.value(0).value().toString();
    ProcessValues::SelectedArtistName = source.value(1).value().toString();
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Shell::setUpApplication(app);
    registerAllForms();

    QStringList args = app.arguments().mid(1);
    QString appDir;
    if (!args.isEmpty() && args.first() == u"--appdir"_s) {
        if (args.size() < 2)
            return usage();
        appDir = QDir(args.at(1)).absolutePath();
        args = args.mid(2);
    }
    qint64 album = 0;
    if (!args.isEmpty() && args.first() == u"--album"_s) {
        if (args.size() < 2)
            return usage();
        album = args.at(1).toLongLong();
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    const QDir outDir(args.takeFirst());
    if (!QDir().mkpath(outDir.path())) {
        std::fprintf(stderr, "notako_render: cannot make %s\n", qPrintable(outDir.path()));
        return 1;
    }

    QTemporaryDir scratch;
    if (appDir.isEmpty()) {
        QString error;
        appDir = scratch.path();
        if (!Schema::createDatabaseFile(QDir(appDir).filePath(u"ONBAKO.mdb"_s), &error)) {
            std::fprintf(stderr, "notako_render: %s\n", qPrintable(error));
            return 1;
        }
    }
    Startup::setPaths(QDir::toNativeSeparators(appDir));
    if (album > 0)
        handOver(album);

    FormManager &manager = FormManager::instance();
    QStringList names = args;
    if (names.isEmpty()) {
        names = QStringList{u"CD_MAIN"_s, u"CD_VERSION"_s};
        for (const QString &name : manager.registeredNames()) {
            if (!names.contains(name))
                names << name;
        }
    }

    MessageBox::ScriptedAnswerer answerer;
    int failures = 0;
    for (const QString &name : std::as_const(names)) {
        Form *form = manager.show(name);
        QApplication::processEvents();
        for (const MessageBox::Shown &box : answerer.shown())
            std::fprintf(stderr, "%s: box \"%s\" (%d, %s)\n", qPrintable(name),
                         qPrintable(box.text), box.style, qPrintable(box.title));
        answerer.clear();
        if (!form || !manager.isLoaded(name)) {
            std::fprintf(stderr, "notako_render: %s could not be shown\n", qPrintable(name));
            ++failures;
            continue;
        }
        const QString file = outDir.filePath(name + u".png"_s);
        if (!form->grab().save(file)) {
            std::fprintf(stderr, "notako_render: cannot write %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        const QRect frame = form->frameGeometry();
        std::printf("%s: %s (%d, %d, %d x %d px)\n", qPrintable(name), qPrintable(file), frame.x(),
                    frame.y(), frame.width(), frame.height());
    }
    manager.resetForTests();
    return failures == 0 ? 0 : 1;
}
