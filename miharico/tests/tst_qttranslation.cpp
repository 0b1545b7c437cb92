// Qt's own texts speak Japanese in the checker even on a machine whose locale is plain C, as the
// window's own texts do.
#include "qttranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace miharico;

class TestQtTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void standardButtons_data();
    void standardButtons();
};

void TestQtTranslation::initTestCase() {
    QCOMPARE(QLocale::system().name(), u"C"_s);
    installQtTranslation(*qApp);
}

void TestQtTranslation::standardButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << u"キャンセル"_s;
    QTest::newRow("close") << int(QDialogButtonBox::Close) << u"閉じる"_s;
    QTest::newRow("apply") << int(QDialogButtonBox::Apply) << u"適用"_s;
    QTest::newRow("help") << int(QDialogButtonBox::Help) << u"ヘルプ"_s;
}

// The buttons of Qt's standard dialogs.
void TestQtTranslation::standardButtons() {
    QFETCH(int, button);
    QFETCH(QString, caption);
    const auto which = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box(which);
    QCOMPARE(box.button(which)->text(), caption);
}

// The machine speaks no Japanese: the C locale, set before Qt reads it.
int main(int argc, char *argv[]) {
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TestQtTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qttranslation.moc"
