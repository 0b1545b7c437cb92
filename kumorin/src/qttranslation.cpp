/*
 * Installs Qt's own Japanese texts only when their file loads; otherwise the unique_ptr deletes
 * the translator.
 */
#include "qttranslation.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace kumorin {

void useJapanese(QApplication &app) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>(&app);
    // After release() the translator belongs to app, its parent, and must outlive this function.
    if (translator->load(QLocale(QLocale::Japanese), u"qtbase"_s, u"_"_s, folder))
        QApplication::installTranslator(translator.release());
}

} // namespace kumorin
