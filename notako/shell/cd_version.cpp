#include "cd_version.h"

#include "appicon.h"
#include "fonts.h"
#include "formmanager.h"
#include "twips.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

CD_VERSION::CD_VERSION(QWidget *parent)
    : Form(u"CD_VERSION"_s, parent) {
    setWindowTitle(u"ソラミクのﾊﾞｰｼﾞｮﾝ情報"_s);
    // A caption only: no control box, no minimise, maximise or close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *image = new QLabel(this);
    image->setObjectName(u"Image1"_s);
    image->setPixmap(AppIcon::pixmap(64));
    image->setScaledContents(true);
    Twips::place(image, 120, 120, 384, 384);

    auto *label = new QLabel(u"ノタコ　Ｖｅｒｓｉｏｎ　１．０５"_s, this);
    label->setObjectName(u"Label1"_s);
    label->setFont(Fonts::font(u"ＭＳ Ｐ明朝"_s, 10.2));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xff));
    label->setPalette(palette);
    Twips::place(label, 600, 240, 3732, 252);

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"Command1"_s);
    ok->setAutoDefault(false);
    Twips::place(ok, 3360, 600, 732, 252);
    connect(ok, &QPushButton::clicked, this,
            [this] { FormManager::instance().unload(objectName()); });

    Twips::setOuterSize(this, 4164, 912);
}

void CD_VERSION::loadHandler() {
    // Directly above the main menu, flush with its left edge, even when that
    // puts the dialog partly above the top of the screen.
    const Form *menu = FormManager::instance().form(u"CD_MAIN"_s);
    if (!menu)
        return;
    Twips::moveOuter(this, Twips::outerLeft(menu),
                     Twips::outerTop(menu) - Twips::outerHeight(this));
}
