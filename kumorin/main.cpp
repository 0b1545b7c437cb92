// ソラミクレポート: prints the collection that NOTAKO keeps, and writes it as
// PDF and CSV. Without arguments it opens its window (as NOTAKO's 印刷 starts
// it); with arguments it is the command line of scripts and tests.
#include "commandline.h"
#include "qttranslation.h"
#include "reportwindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // The command line writes files only: it needs no display.
    const bool commandLine = argc > 1;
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
