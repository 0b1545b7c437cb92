/*
 * Launches the separate report executable and puts either reason for failing in a box. Both paths
 * derive from AppDir, so start-up must have set it before start() is called.
 */
#include "reportprogram.h"

#include "messagebox.h"
#include "processvalues.h"
#include "startup.h"

#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

QString ReportProgram::path() {
    return Startup::joinPath(ProcessValues::AppDir, u"KUMORIN.exe"_s);
}

QString ReportProgram::notInstalledMessage() {
    return u"ソラミクレポートが\r\n『"_s + ProcessValues::AppDir +
           u"』\r\nディレクトリにインストールされていません。\r\n詳しくは、ヘルプを参照して下さい。"_s;
}

bool ReportProgram::start() {
    const QString program = path();
    if (!QFileInfo(program).isFile()) {
        MessageBox::show(notInstalledMessage(), MessageBox::ExclamationOk, u"エラー"_s);
        return false;
    }
    // The program runs on by itself with AppDir as its working directory; true says that the
    // process was created, not how it ended.
    if (!QProcess::startDetached(program, {}, ProcessValues::AppDir)) {
        MessageBox::show(u"ソラミクレポートを起動出来ませんでした。\r\n『"_s + program + u"』"_s,
                         MessageBox::ExclamationOk, u"エラー"_s);
        return false;
    }
    return true;
}
