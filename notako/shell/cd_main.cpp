/*
 * Builds the main menu, a menu bar over a client area with buttons, and connects both to the form
 * manager, the help, the restore dialog and the report program. A button for a working screen only
 * passes a name to the form manager, which loads or raises that form. The 終了 button and the
 * window's close box both end in unloadHandler(), which unloads what is still open and then
 * releases the session.
 */
#include "cd_main.h"

#include "cd_fukugen.h"
#include "formmanager.h"
#include "help.h"
#include "reportprogram.h"
#include "session.h"
#include "twips.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CD_MAIN::CD_MAIN(QWidget *parent)
    : Form(u"CD_MAIN"_s, parent) {
    setWindowTitle(u"ノタコ"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *menu = new QMenuBar(this);
    menu->setObjectName(u"MenuBar"_s);
    // Keeps the bar inside the window even on a desktop that has one shared menu bar for the
    // active program.
    menu->setNativeMenuBar(false);
    QAction *help = menu->addAction(u"ヘルプ（&H）"_s);
    help->setObjectName(u"HELP_PRN"_s);
    connect(help, &QAction::triggered, this, [] { Help::sendF1(); });
    QAction *version = menu->addAction(u"ﾊﾞｰｼﾞｮﾝ情報（&A）"_s);
    version->setObjectName(u"ON_VER"_s);
    connect(version, &QAction::triggered, this,
            [] { FormManager::instance().show(u"CD_VERSION"_s); });
    QAction *restore = menu->addAction(u"復元（&R）"_s);
    restore->setObjectName(u"ON_FUKUGEN"_s);
    // exec() blocks here until the dialog closes, and the dialog is destroyed right after, so the
    // next choice starts with a new one.
    connect(restore, &QAction::triggered, this, [this] { CD_FUKUGEN(this).exec(); });
    layout->setMenuBar(menu);
    auto *client = new QWidget(this);
    client->setObjectName(u"ClientArea"_s);
    layout->addWidget(client);

    // Created in the tab order; the first one has the focus when the form opens.
    const auto opens = [](const QString &formName) {
        // The name is captured by value, because the handler runs long after the string passed to
        // opens() is gone.
        return [formName] { FormManager::instance().show(formName); };
    };
    connect(addButton(client, u"Command1"_s, u"音楽コレクション登録"_s, 120, 0, 1932),
            &QPushButton::clicked, this, opens(u"CD_WRITE"_s));
    connect(addButton(client, u"Command2"_s,
                      u"音楽コレクション表示／音楽コレクション修正 ／視聴日登録"_s, 120, 360, 4692),
            &QPushButton::clicked, this, opens(u"CD_TOURO"_s));
    connect(addButton(client, u"Command4"_s, u"曲名検索"_s, 120, 720, 1932), &QPushButton::clicked,
            this, opens(u"CD_SAKYO"_s));
    connect(addButton(client, u"Command3"_s, u"視聴ランキング表示"_s, 120, 1080, 1932),
            &QPushButton::clicked, this, opens(u"CD_RUNKI"_s));
    connect(addButton(client, u"Command6"_s, u"印刷"_s, 120, 1440, 1932), &QPushButton::clicked,
            this, [] { ReportProgram::start(); });
    // Shares its right edge with the widest button: 2880 + 1932 and 120 + 4692 are both 4812
    // twips, 120 short of the form's outer width of 4932.
    connect(addButton(client, u"Command5"_s, u"終了"_s, 2880, 1440, 1932), &QPushButton::clicked,
            this, &CD_MAIN::exitProgram);

    Twips::setOuterSize(this, 4932, 1812);
    Twips::moveOuter(this, 1980, 3168);
}

QPushButton *CD_MAIN::addButton(QWidget *client, const QString &name, const QString &caption,
                                int left, int top, int width) {
    auto *button = new QPushButton(caption, client);
    button->setObjectName(name);
    button->setAutoDefault(false);
    Twips::place(button, left, top, width, 252);
    return button;
}

QStringList CD_MAIN::workingForms() {
    return {u"CD_WRITE"_s, u"CD_TOURO"_s, u"CD_SAKYO"_s, u"CD_RUNKI"_s};
}

void CD_MAIN::exitProgram() {
    FormManager &manager = FormManager::instance();
    // The menu is still loaded during this loop, so the manager's list of forms does not become
    // empty and the program cannot end halfway. A name that is not loaded is passed over by
    // unload().
    for (const QString &name : workingForms())
        manager.unload(name);
    manager.unload(objectName());
}

void CD_MAIN::unloadHandler() {
    // However the menu closes. Unloading CD_MAIN itself here does nothing more.
    FormManager &manager = FormManager::instance();
    for (const QString &name : workingForms())
        manager.unload(name);
    manager.unload(objectName());
    // Not one of workingForms(), so it is named here. Left loaded, it would keep the manager from
    // seeing its last form go, and the program would not end.
    manager.unload(u"CD_VERSION"_s);
    // The session ends: the file stands alone again once the last form lets go.
    Session::release();
}
