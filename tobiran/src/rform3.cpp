/*
 * Builds the settings window and carries out its two jobs: storing a new password and storing the
 * path of the program to start. The constructor lays out the controls in twips and wires the
 * buttons; each slot stores its value at once, so there is no separate save step. Hashing goes
 * through runPasswordWork, whose callback lifts the block on a second press, while the file choice
 * finishes within its own slot.
 */
#include "rform3.h"

#include "controls.h"
#include "filedialog.h"
#include "fonts.h"
#include "formgeometry.h"
#include "launcherpassword.h"
#include "launchersettings.h"
#include "messagebox.h"
#include "passwordwork.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tobiran {

RForm3::RForm3(QWidget *parent)
    : QWidget(parent, formWindowFlags()) {
    setObjectName(u"RForm3"_s);
    setWindowTitle(u"設定"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    QLabel *label2 = addLabel(this, u"Label2"_s, u"ﾊﾟｽﾜｰﾄﾞ"_s, 120, 120, 852, 252);
    m_password = addPasswordBox(this, u"Text2"_s, 1920, 120, 2772, 264);
    nameAfter(label2, m_password);
    auto *registerButton = addButton(this, u"Command5"_s, u"登録"_s, 4920, 120, 1452, 252);
    QLabel *label1 =
        addLabel(this, u"Label1"_s, u"ﾌｧｲﾙ名(ﾊﾟｽを含む):"_s, 120, 480, 1812, 252, gothicFont(9));
    m_fileName = addTextBox(this, u"OutputFileName"_s, 1920, 480, 4452, 288, gothicFont(9));
    nameAfter(label1, m_fileName);
    auto *chooseButton = addButton(this, u"Command3"_s, u"選択"_s, 1920, 840, 1452, 252);
    auto *exitButton =
        addButton(this, u"Command1"_s, u"終了"_s, 4920, 840, 1452, 252, gothicFont(9));

    setTabOrder(m_password, registerButton);
    setTabOrder(registerButton, chooseButton);
    setTabOrder(chooseButton, exitButton);
    setTabOrder(exitButton, m_fileName);
    m_password->setFocus();

    connect(registerButton, &QPushButton::clicked, this, &RForm3::registerNewPassword);
    connect(chooseButton, &QPushButton::clicked, this, &RForm3::chooseProgram);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);

    (new OuterGeometry(this, QSize(6504, 1224)))->apply();
}

void RForm3::registerNewPassword() {
    // Hashing at the full work factor takes a moment; pressing again meanwhile does nothing.
    if (m_registering)
        return;
    m_registering = true;
    // The text is copied into the task at the press, so the work does not touch the widget and
    // later typing does not alter what is registered.
    runPasswordWork(
        this, [text = m_password->text()] { return registerPassword(text); },
        [this](bool stored) {
            // Cleared before the result is looked at, so that the button works again after a
            // failure too.
            m_registering = false;
            if (!stored) {
                // Keep the typed text: the old password is still the one in force.
                showMessage(this, u"パスワードを登録できませんでした。"_s, StyleExclamation);
                return;
            }
            m_password->clear();
        });
}

void RForm3::chooseProgram() {
    // Declared before the dialog and so destroyed after it, on every way out.
    const FileDialogTraceEraser noTrace;
    QFileDialog dialog(this, u"解析データ保存用ディレクトリを指定して下さい"_s);
    dialog.setObjectName(u"CommonDialog1"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Save mode accepts a name that does not exist yet; nothing is written to the chosen file, so
    // there is no overwrite to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
#ifdef Q_OS_WIN
    dialog.setNameFilter(u"*.* (*.*)"_s);
#else
    // "*.*" would hide files without a dot, which most programs here are.
    dialog.setNameFilter(u"*.* (*)"_s);
#endif
    dialog.selectFile(u"Name"_s);
    if (runFileDialog(dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(chosen.constFirst());
    // Stored first: the path goes into the box after the write has succeeded, and on failure the
    // box keeps its text.
    if (!writeSetting(programValueName(), path))
        return;
    m_fileName->setText(path);
}

} // namespace tobiran
