/*
 * Loads the qtbase_ja catalogue from Qt's own translations folder and installs it on the
 * application, which also owns the translator as parent.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace miharico {

void installQtTranslation(QCoreApplication &app) {
    auto *translator = new QTranslator(&app);
    if (translator->load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace miharico
