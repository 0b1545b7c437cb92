// Loaded with QT_STYLE_OVERRIDE=notakoprobe and QT_PLUGIN_PATH pointing here.
// Once the program's event loop runs, writes one line per visible top-level
// window ("class<TAB>objectName<TAB>title") to $NOTAKO_PROBE_REPORT and ends
// the program. Draws with Fusion meanwhile.
#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QStylePlugin>
#include <QTimer>
#include <QWidget>

namespace {
void reportAndQuit() {
    QFile report(qEnvironmentVariable("NOTAKO_PROBE_REPORT"));
    if (report.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            const QString line = QString::fromLatin1(window->metaObject()->className()) + u'\t' +
                                 window->objectName() + u'\t' + window->windowTitle() + u'\n';
            report.write(line.toUtf8());
        }
    }
    // Leaves every event loop, a modal message box's included.
    QCoreApplication::exit(0);
}
} // namespace

class ProbeStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "probestyle.json")
public:
    QStyle *create(const QString &key) override {
        if (key.compare(QLatin1String("notakoprobe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        static bool scheduled = false;
        if (!scheduled) {
            scheduled = true;
            QTimer::singleShot(500, qApp, reportAndQuit);
        }
        return QStyleFactory::create(QStringLiteral("Fusion"));
    }
};

#include "probestyle.moc"
