#include "rform1.h"

#include "controls.h"
#include "fonts.h"
#include "formgeometry.h"
#include "launcherpassword.h"
#include "launchersettings.h"
#include "messagebox.h"
#include "programstart.h"
#include "rform3.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tobiran {

RForm1::RForm1(QWidget *parent)
    : QWidget(parent, formWindowFlags()) {
    setObjectName(u"RForm1"_s);
    setWindowTitle(u"トビラン"_s);
    setFont(gothicFont(8.4, true));

    addLabel(this, u"Label2"_s, u"ﾊﾟｽﾜｰﾄﾞ"_s, 240, 120, 852, 252, gothicFont(9));
    m_password = addPasswordBox(this, u"Text2"_s, 120, 360, 2772, 264, gothicFont(9));
    auto *startButton =
        addButton(this, u"Print_Report"_s, u"スタート"_s, 480, 840, 2172, 372, gothicFont(9));
    auto *settingsButton =
        addButton(this, u"Command2"_s, u"設定"_s, 480, 1320, 2172, 252, gothicFont(7.8));
    auto *exitButton =
        addButton(this, u"Command1"_s, u"終了"_s, 480, 1680, 2172, 252, gothicFont(9));

    setTabOrder(m_password, startButton);
    setTabOrder(startButton, settingsButton);
    setTabOrder(settingsButton, exitButton);
    m_password->setFocus();

    // Enter in the password box starts exactly as the button does.
    connect(m_password, &QLineEdit::returnPressed, this, &RForm1::start);
    connect(startButton, &QPushButton::clicked, this, &RForm1::start);
    connect(settingsButton, &QPushButton::clicked, this, &RForm1::openSettings);
    connect(exitButton, &QPushButton::clicked, this, &RForm1::closeBoth);

    (new OuterGeometry(this, QSize(3024, 2064)))->apply();
}

RForm1::~RForm1() {
    delete m_settings.data();
}

RForm3 *RForm1::settingsWindow() const {
    return m_settings;
}

void RForm1::start() {
    if (checkPassword(m_password->text()) != PasswordCheck::Match) {
        showMessage(this, u"パスワードが違います。"_s, StyleOk);
        return;
    }
    const QString path = readSetting(programValueName());
    switch (startProgram(path)) {
    case StartResult::Started:
        break;
    case StartResult::NotChosen:
        showMessage(this, u"起動するプログラムが設定されていません。"_s, StyleExclamation);
        break;
    case StartResult::Failed:
        showMessage(this, u"プログラムを起動できませんでした。\r"_s + path, StyleExclamation);
        break;
    }
    // Started or not, the launcher has done its one job and ends.
    closeBoth();
}

void RForm1::openSettings() {
    switch (checkPassword(m_password->text())) {
    case PasswordCheck::NotSet:
        showMessage(this,
                    u"パスワードを忘れると二度と「設定」が使用出来なくなるので、\r"
                    u"十分に注意して下さい！！！"_s,
                    StyleExclamation);
        break;
    case PasswordCheck::Wrong:
        showMessage(this, u"パスワードが違います。"_s, StyleOk);
        return;
    case PasswordCheck::Match:
        break;
    }
    // A window that was closed only waits for its deletion: open a fresh one.
    if (!m_settings || !m_settings->isVisible()) {
        // A window of its own, not a child: it stays when the main window is closed.
        m_settings = new RForm3;
        m_settings->show();
        return;
    }
    m_settings->showNormal();
    m_settings->raise();
    m_settings->activateWindow();
}

void RForm1::closeBoth() {
    close();
    if (m_settings)
        m_settings->close();
}

} // namespace tobiran
