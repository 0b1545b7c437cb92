// ソラミクレポート: prints the collection that NOTAKO keeps, and writes it as
// PDF and CSV. Without arguments it opens its window (as NOTAKO's 印刷 starts
// it); with arguments it is the command line of scripts and tests.
#include "commandline.h"
#include "qttranslation.h"
#include "reportwindow.h"

#include <QApplication>

namespace {
// Our options are long ones (or -h, -?); Qt's own, such as -session from a
// session manager, have one dash and open the window as usual.
bool isCommandLine(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (qstrncmp(argv[i], "--", 2) == 0 || qstrcmp(argv[i], "-h") == 0 ||
            qstrcmp(argv[i], "-?") == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char *argv[]) {
    // The command line writes files only: it needs no display.
    const bool commandLine = isCommandLine(argc, argv);
    if (commandLine && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KUMORIN"));
    kumorin::useJapanese(app);
    if (commandLine)
        return kumorin::runCommandLine(QApplication::arguments());
    kumorin::ReportWindow window(kumorin::defaultDatabasePath());
    if (!window.openDatabase())
        return 1;
    window.show();
    return app.exec();
}
