#pragma once

#include <QString>

// The report program "ソラミクレポート" (KUMORIN.exe beside NOTAKO).
namespace ReportProgram {

QString path();
// The box shown when the report program is not in AppDir.
QString notInstalledMessage();
// Starts it from AppDir without arguments and without waiting, or says in a
// box why it cannot. Returns whether it started.
bool start();

} // namespace ReportProgram
