// Qt's own texts speak Japanese in the launcher even on a machine whose locale is plain C, and the
// launcher's own texts in Qt's dialogs stay exactly as they are.
#include "filedialog.h"
#include "fixture.h"
#include "messagebox.h"
#include "qttranslation.h"
#include "rform1.h"
#include "rform3.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tobiran;

class TestQtTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { setFileDialogRunner({}); }

    void fileDialogControls_data();
    void fileDialogControls();
    void fileDialogKeepsTheLaunchersTexts();
    void messageBoxKeepsItsButton();

private:
    // Opens the settings from a fresh main window, presses "選択" and hands the set-up dialog to
    // look(); the dialog is then cancelled.
    void lookAtFileDialog(const std::function<void(QFileDialog &)> &look);

    SettingsSandbox m_sandbox;
};

void TestQtTranslation::initTestCase() {
    QCOMPARE(QLocale::system().name(), u"C"_s);
    QVERIFY(m_sandbox.isValid());
    installQtTranslation(*qApp);
    // Only the first-use warning of "設定" comes up; the real box is looked at below.
    setMessageAnswerer([](const ShownMessage &) {});
}

void TestQtTranslation::lookAtFileDialog(const std::function<void(QFileDialog &)> &look) {
    bool looked = false;
    setFileDialogRunner([&](QFileDialog &dialog) {
        looked = true;
        look(dialog);
        return int(QDialog::Rejected);
    });
    RForm1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(control<QPushButton>(&main, u"Command2"_s), Qt::LeftButton);
    QTRY_VERIFY(main.settingsWindow()); // the password is checked off the GUI thread
    RForm3 *settings = main.settingsWindow();
    QTest::mouseClick(control<QPushButton>(settings, u"Command3"_s), Qt::LeftButton);
    QVERIFY(looked);
    settings->close();
}

void TestQtTranslation::fileDialogControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("shown");

    QTest::newRow("look in") << u"lookInLabel"_s << "text"_ba << u"アドレス:"_s;
    QTest::newRow("file name") << u"fileNameLabel"_s << "text"_ba << u"ファイル名(&N):"_s;
    QTest::newRow("file type") << u"fileTypeLabel"_s << "text"_ba << u"ファイルの種類:"_s;
    QTest::newRow("back") << u"backButton"_s << "toolTip"_ba << u"戻る"_s;
    QTest::newRow("parent") << u"toParentButton"_s << "toolTip"_ba << u"親ディレクトリ"_s;
    QTest::newRow("new folder") << u"newFolderButton"_s << "toolTip"_ba
                                << u"新しいフォルダの作成"_s;
    QTest::newRow("details") << u"detailModeButton"_s << "toolTip"_ba << u"詳細表示"_s;
}

void TestQtTranslation::fileDialogControls() {
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, shown);
    lookAtFileDialog([&](QFileDialog &dialog) {
        QWidget *widget = dialog.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->property(property.constData()).toString(), shown);
    });
}

void TestQtTranslation::fileDialogKeepsTheLaunchersTexts() {
    QFile text(m_sandbox.path() + u"/メモ.txt"_s);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    lookAtFileDialog([&](QFileDialog &dialog) {
        QCOMPARE(dialog.windowTitle(), u"解析データ保存用ディレクトリを指定して下さい"_s);
        auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
        auto *filter = dialog.findChild<QComboBox *>(u"fileTypeCombo"_s);
        QVERIFY(name && filter);
        QCOMPARE(name->text(), u"Name"_s);
        QCOMPARE(filter->currentText(), u"*.* (*)"_s);

        auto *buttons = dialog.findChild<QDialogButtonBox *>(u"buttonBox"_s);
        QVERIFY(buttons);
        QPushButton *save = buttons->button(QDialogButtonBox::Save);
        QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel);
        QVERIFY(save && cancel);
        QCOMPARE(save->text(), u"保存(&S)"_s);
        QCOMPARE(cancel->text(), u"キャンセル"_s);

        // The kind of each listed file is named in Japanese too.
        dialog.setDirectory(m_sandbox.path());
        auto *model = dialog.findChild<QFileSystemModel *>();
        QVERIFY(model);
        const QModelIndex file = model->index(text.fileName(), 2);
        QTRY_COMPARE(model->data(file).toString(), u"平文テキストドキュメント"_s);
    });
}

// A style 0 box of the launcher: its one button keeps the caption "OK".
void TestQtTranslation::messageBoxKeepsItsButton() {
    setMessageAnswerer({});
    QStringList captions;
    QTimer::singleShot(0, this, [&captions] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QAbstractButton *button : box->buttons())
            captions << button->text();
        box->accept();
    });
    showMessage(nullptr, u"パスワードが違います。"_s, StyleOk);
    setMessageAnswerer([](const ShownMessage &) {});
    QCOMPARE(captions, QStringList{u"OK"_s});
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
