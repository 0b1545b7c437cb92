#include "rform1.h"

#include "controls.h"
#include "fonts.h"
#include "formgeometry.h"
#include "launcherpassword.h"
#include "launchersettings.h"
#include "messagebox.h"
#include "passwordwork.h"
#include "programstart.h"
#include "rform3.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tobiran {

namespace {

// A path fit for a message box: a hand-edited value can be a megabyte long.
QString shownPath(const QString &path) {
    constexpr qsizetype shown = 240;
    if (path.size() <= shown)
        return path;
    return path.left(shown / 2) + u'…' + path.right(shown / 2);
}

} // namespace

RForm1::RForm1(QWidget *parent)
    : QWidget(parent, formWindowFlags()) {
    setObjectName(u"RForm1"_s);
    setWindowTitle(u"トビラン"_s);
    setFont(gothicFont(8.4, true));

    QLabel *label2 = addLabel(this, u"Label2"_s, u"ﾊﾟｽﾜｰﾄﾞ"_s, 240, 120, 852, 252, gothicFont(9));
    m_password = addPasswordBox(this, u"Text2"_s, 120, 360, 2772, 264, gothicFont(9));
    nameAfter(label2, m_password);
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

void RForm1::checkThen(std::function<void(PasswordCheck)> next) {
    // One check at a time: pressing again while one runs does nothing.
    if (m_checking)
        return;
    m_checking = true;
    runPasswordWork(
        this, [typed = m_password->text()] { return checkPassword(typed); },
        [this, next = std::move(next)](PasswordCheck result) {
            m_checking = false;
            // Closed meanwhile: the owner has given up on what was asked.
            if (isVisible())
                next(result);
        });
}

void RForm1::start() {
    checkThen([this](PasswordCheck result) {
        if (result != PasswordCheck::Match) {
            showMessage(this, u"パスワードが違います。"_s, StyleOk);
            return;
        }
        launch();
    });
}

void RForm1::launch() {
    const std::optional<QString> path = readSetting(programValueName());
    switch (path ? startProgram(*path) : StartResult::Failed) {
    case StartResult::Started:
        break;
    case StartResult::NotChosen:
        showMessage(this, u"起動するプログラムが設定されていません。"_s, StyleExclamation);
        break;
    case StartResult::Failed:
        showMessage(this,
                    path ? u"プログラムを起動できませんでした。\r"_s + shownPath(*path)
                         : u"プログラムを起動できませんでした。"_s,
                    StyleExclamation);
        break;
    }
    // Started or not, the launcher has done its one job and ends.
    closeBoth();
}

void RForm1::openSettings() {
    checkThen([this](PasswordCheck result) {
        switch (result) {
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
        showSettings();
    });
}

void RForm1::showSettings() {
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
