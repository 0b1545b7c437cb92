// Qt's own texts speak Japanese in NOTAKO even on a machine whose locale is
// plain C, as the program's own texts do.
#include "notako/shell/shellforms.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class QtTranslationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textBoxMenuIsJapanese();
};

void QtTranslationTest::initTestCase() {
    QCOMPARE(QLocale::system().name(), u"C"_s);
    Shell::setUpApplication(*qApp);
}

// The menu a right click opens in any text box of the program.
void QtTranslationTest::textBoxMenuIsJapanese() {
    QLineEdit box(u"風の歌"_s);
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList captions;
    for (const QAction *item : menu->actions()) {
        // The shortcut follows a tab.
        if (!item->isSeparator())
            captions << item->text().section(u'\t', 0, 0);
    }
    QCOMPARE(captions,
             (QStringList{u"元に戻す(&U)"_s, u"やり直す(&R)"_s, u"切り取り(&T)"_s, u"コピー(&C)"_s,
                          u"貼り付け(&P)"_s, u"削除"_s, u"すべてを選択"_s}));
}

// The machine speaks no Japanese: the C locale, set before Qt reads it.
int main(int argc, char *argv[]) {
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    QtTranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qttranslation.moc"
