#include "cd_write.h"

#include "albumtexts.h"
#include "navigationpictures.h"

#include "notako/boundwidgets/boundcontrols.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/connection.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/shell/controls.h"
#include "notako/shell/fonts.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using NavigationPictures::Picture;

namespace {

const QString AlbumColumns =
    u"SELECT アルバムID,タイトル,ｱｰﾃｨｽﾄﾒｲ,アーティスト名,ジャンル,レーベル,リリース日,"
    u"収録メディア,収録曲数,購入日,購入価格,備考 FROM 音楽コレクション "_s;

QString lookupStatement(const QString &column) {
    return u"SELECT DISTINCT 音楽コレクション.%1 FROM 音楽コレクション WHERE 0 <= アルバムID "_s
        .arg(column);
}

QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, int top, int width,
                 int left = 120) {
    auto *label = new QLabel(caption, form);
    label->setObjectName(name);
    Twips::place(label, left, top, width, 252);
    return label;
}

} // namespace

CD_WRITE::CD_WRITE(QWidget *parent)
    : Form(u"CD_WRITE"_s, parent) {
    setWindowTitle(u"音楽コレクション登録"_s);
    // Data sources first, in the order the load handler names them.
    Data8 = addDataSource(u"Data8"_s);
    Data7 = addDataSource(u"Data7"_s);
    for (const QString &name : {u"Data6"_s, u"Data5"_s, u"Data4"_s, u"Data3"_s, u"Data2"_s})
        addDataSource(name);
    Data1 = addDataSource(u"Data1"_s);
    Data8->setRecordSource(u"音楽コレクション"_s);
    Data7->setRecordSource(u"収録曲"_s);
    buildControls();
    Twips::setOuterSize(this, 5904, 6024);
}

Db::DataSource *CD_WRITE::addDataSource(const QString &name) {
    auto *source = new Db::DataSource(name, this);
    source->setDatabaseName(u"ONBAKO.mdb"_s);
    source->setRecordSource(u"音楽コレクション"_s);
    m_sources << source;
    return source;
}

void CD_WRITE::buildControls() {
    // Built in the tab order, so Text1 is first to take the focus.
    addLabel(this, u"Label2"_s, u"アルバムID"_s, 120, 1212);
    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setAutoFillBackground(true);
    Label1->setStyleSheet(u"QLabel { background: white; }"_s);
    Twips::place(Label1, 1440, 120, 1092, 252);
    Db::bindLabel(*Data1, Label1, u"アルバムID"_s);

    // Each box and combo is named after the label beside it.
    using Controls::nameAfter;
    Text1 = addTextBox(u"Text1"_s, u"タイトル"_s, 480, 3612);
    nameAfter(addLabel(this, u"Label3"_s, u"タイトル"_s, 480, 1212), Text1);
    nameAfter(addLabel(this, u"Label4"_s, u"ｱｰﾃｨｽﾄﾒｲ"_s, 840, 1212),
              addLookupCombo(u"DBCombo1"_s, m_sources.at(6), u"ｱｰﾃｨｽﾄﾒｲ"_s, 840, 3012));
    nameAfter(addLabel(this, u"Label5"_s, u"アーティスト名"_s, 1200, 1212),
              addLookupCombo(u"DBCombo2"_s, m_sources.at(5), u"アーティスト名"_s, 1200, 3012));
    nameAfter(addLabel(this, u"Label6"_s, u"ジャンル"_s, 1560, 1092),
              addLookupCombo(u"DBCombo3"_s, m_sources.at(4), u"ジャンル"_s, 1560, 2052));
    nameAfter(addLabel(this, u"Label7"_s, u"レーベル"_s, 1920, 1092),
              addLookupCombo(u"DBCombo4"_s, m_sources.at(3), u"レーベル"_s, 1920, 2052));
    nameAfter(addLabel(this, u"Label8"_s, u"リリース日"_s, 2280, 1092),
              addTextBox(u"Text2"_s, u"リリース日"_s, 2280, 2532));
    nameAfter(addLabel(this, u"Label9"_s, u"収録メディア"_s, 2640, 1092),
              addLookupCombo(u"DBCombo5"_s, m_sources.at(2), u"収録メディア"_s, 2640, 2052));

    auto *command1 = new QPushButton(u"収録曲登録"_s, this);
    command1->setObjectName(u"Command1"_s);
    command1->setAutoDefault(false);
    Twips::place(command1, 4080, 2640, 1452, 252);
    connect(command1, &QPushButton::clicked, this, &CD_WRITE::openTracks);

    nameAfter(addLabel(this, u"Label10"_s, u"収録曲数"_s, 3000, 1092),
              addTextBox(u"Text3"_s, u"収録曲数"_s, 3000, 972));
    nameAfter(addLabel(this, u"Label11"_s, u"購入日"_s, 3360, 972),
              addTextBox(u"Text4"_s, u"購入日"_s, 3360, 2532));
    nameAfter(addLabel(this, u"Label12"_s, u"購入価格"_s, 3720, 1092),
              addTextBox(u"Text5"_s, u"購入価格"_s, 3720, 972));

    auto *command2 = new QPushButton(u"ヘルプ"_s, this);
    command2->setObjectName(u"Command2"_s);
    command2->setAutoDefault(false);
    Twips::place(command2, 4080, 3720, 1452, 252);
    connect(command2, &QPushButton::clicked, this, [] { Help::sendF1(); });

    QLabel *label13 = addLabel(this, u"Label13"_s, u"備考"_s, 4080, 612);
    auto *text6 = new QPlainTextEdit(this);
    text6->setObjectName(u"Text6"_s);
    text6->setTabChangesFocus(true);
    Twips::place(text6, 840, 4080, 4932, 852);
    nameAfter(label13, text6);
    Db::bindPlainTextEdit(*Data1, text6, u"備考"_s);
    text6->installEventFilter(this);
    m_commitOnFocus << text6;

    const struct {
        const char16_t *name;
        const char16_t *caption;
        int left;
        std::optional<Picture> picture;
        void (CD_WRITE::*handler)();
    } buttons[] = {
        {u"SSCommand1", u"先頭", 120, Picture::First, nullptr},
        {u"SSCommand2", u"前", 720, Picture::Previous, nullptr},
        {u"SSCommand3", u"次", 1320, Picture::Next, nullptr},
        {u"SSCommand4", u"最後", 1920, Picture::Last, nullptr},
        {u"SSCommand8", u"保存", 2640, std::nullopt, &CD_WRITE::save},
        {u"SSCommand9", u"取消", 3240, std::nullopt, nullptr},
        {u"SSCommand5", u"追加", 3840, std::nullopt, &CD_WRITE::add},
        {u"SSCommand6", u"削除", 4440, std::nullopt, &CD_WRITE::remove},
        {u"SSCommand7", u"終了", 5160, std::nullopt, &CD_WRITE::exitForm},
    };
    QList<QToolButton *> squares;
    for (const auto &design : buttons) {
        QToolButton *button = addSquareButton(QString::fromUtf16(design.name),
                                              QString::fromUtf16(design.caption), design.left);
        if (design.picture) {
            button->setIcon(NavigationPictures::icon(*design.picture));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        if (design.handler)
            connect(button, &QToolButton::clicked, this, design.handler);
        squares << button;
    }
    // The moves end silently on any error; past either end they stay put.
    connect(squares.at(0), &QToolButton::clicked, this, [this] { (void)Data1->moveFirst(); });
    connect(squares.at(1), &QToolButton::clicked, this, [this] {
        if (Data1->movePrevious() && Data1->bof())
            (void)Data1->moveFirst();
    });
    connect(squares.at(2), &QToolButton::clicked, this, [this] {
        if (Data1->moveNext() && Data1->eof())
            (void)Data1->moveLast();
    });
    connect(squares.at(3), &QToolButton::clicked, this, [this] { (void)Data1->moveLast(); });
    connect(squares.at(5), &QToolButton::clicked, this, [this] { Data1->restoreBoundControls(); });
}

QLineEdit *CD_WRITE::addTextBox(const QString &name, const QString &field, int top, int width) {
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    Twips::place(box, 1440, top, width, 264);
    Db::bindLineEdit(*Data1, box, field);
    box->installEventFilter(this);
    m_commitOnFocus << box;
    return box;
}

Db::LookupCombo *CD_WRITE::addLookupCombo(const QString &name, Db::DataSource *rowSource,
                                          const QString &field, int top, int width) {
    auto *combo = new Db::LookupCombo(name, this);
    Twips::place(combo, 1440, top, width, 276);
    combo->setRowSource(rowSource, field, lookupStatement(field));
    combo->narrowAsTyped(u"音楽コレクション"_s, field);
    Db::bindComboText(*Data1, combo, field);
    return combo;
}

QToolButton *CD_WRITE::addSquareButton(const QString &name, const QString &caption, int left) {
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFont(Fonts::font(u"ＭＳ Ｐゴシック"_s, 9));
    button->setFocusPolicy(Qt::StrongFocus);
    Twips::place(button, left, 5280, 612, 612);
    return button;
}

QString CD_WRITE::albumNumberText() const {
    return Label1->text();
}

void CD_WRITE::loadHandler() {
    Twips::moveOuter(this, 1000, 100);
    for (Db::DataSource *source : std::as_const(m_sources))
        source->setDatabaseName(ProcessValues::DatabasePath);
    const QString condition =
        ProcessValues::SelectedAlbumId.toNumber() > 0
            ? u"WHERE アルバムID = "_s + Db::sqlNumber(ProcessValues::SelectedAlbumId.toNumber())
            : u"WHERE アルバムID >=0 "_s;
    Data1->setRecordSource(AlbumColumns + condition);
    // The other sources open their design record sources once the form is loaded.
    // All read the one file: when another program keeps it locked, the first
    // that waits in vain says so, and the others do not wait for the same lock.
    for (Db::DataSource *source : std::as_const(m_sources)) {
        if (Db::Status opened = source->refresh(); opened.kind() == Db::Status::Kind::Busy) {
            MessageBox::show(AlbumTexts::notLoaded(opened), MessageBox::ExclamationOk);
            return;
        }
    }
}

void CD_WRITE::activationCheck() {
    // The album check asks the table as it is now: an album deleted since the
    // form loaded, or one added elsewhere, counts as it stands.
    if (!Data8->refresh() || Data8->hasCurrentRow())
        return;
    if (ProcessValues::TrackFormClosed != 1)
        add();
}

void CD_WRITE::activateHandler() {
    activationCheck();
}

void CD_WRITE::add() {
    // What was typed into the album shown is stored on its own first: a failed
    // add takes back only the add.
    Db::Status status = Data1->writePendingEdits();
    const int shown = Data1->currentRow();
    auto connection = status ? Db::Connection::open(ProcessValues::DatabasePath, &status) : nullptr;
    if (connection) {
        // The blank album, its placeholder track and their filling are one
        // change: a failure or a kill between the stores leaves none of them.
        Db::ScopedTransaction transaction(*connection);
        status = transaction.beginStatus();
        if (status)
            status = appendAlbumWithTrack();
        if (status)
            status = transaction.commit();
        if (!status)
            Data7->cancelUpdate();
    }
    if (!status) {
        // The rollback took the new album back: the one shown before is shown again.
        if (shown >= 0 && !Data1->hasCurrentRow())
            (void)Data1->moveTo(shown);
        MessageBox::show(AlbumTexts::addFailed(status), MessageBox::ExclamationOk);
    }
}

Db::Status CD_WRITE::appendAlbumWithTrack() {
    // A blank album, numbered by the database, then made current.
    if (Db::Status appended = Data1->appendBlankRow(); !appended)
        return appended;
    // The focus goes into the title box; its commit-by-move runs here, where a
    // failure is part of the add.
    m_adding = true;
    Text1->setFocus();
    m_adding = false;
    if (Db::Status moved = storeByMove(); !moved)
        return moved;
    // Its placeholder track.
    const QString album = Label1->text();
    if (Db::Status appended = Data7->appendBlankRow(); !appended)
        return appended;
    Db::Status filled = Data7->setField(1, album);
    for (int column = 2; filled && column <= 4; ++column)
        filled = Data7->setField(column, AlbumTexts::placeholder());
    return filled ? Data7->update() : filled;
}

void CD_WRITE::remove() {
    // Any failure ends the handler silently.
    if (MessageBox::confirmDelete())
        (void)Data1->removeAndMoveOn();
}

void CD_WRITE::save() {
    if (Db::Status saved = Data1->saveBoundControls(); !saved)
        MessageBox::show(AlbumTexts::saveFailed(saved), MessageBox::ExclamationOk);
}

// Stores what was typed so far, the lookup combos above all, by leaving the
// current album and coming back to it.
Db::Status CD_WRITE::storeByMove() {
    Db::Status status = Data1->movePrevious();
    if (status) {
        status = Data1->bof() ? Data1->moveFirst() : Data1->moveNext();
        if (status && Data1->eof())
            status = Data1->moveLast();
    }
    return status;
}

void CD_WRITE::commitByMove() {
    if (Db::Status status = storeByMove(); !status)
        MessageBox::show(AlbumTexts::saveFailed(status), MessageBox::ExclamationOk);
}

void CD_WRITE::openTracks() {
    ProcessValues::TrackFormClosed = 0;
    FormManager::instance().show(u"CD_KYOKU"_s);
}

void CD_WRITE::exitForm() {
    FormManager &manager = FormManager::instance();
    manager.unload(u"CD_KYOKU"_s);
    manager.unload(objectName());
}

void CD_WRITE::unloadHandler() {
    FormManager::instance().unload(u"CD_KYOKU"_s);
}

bool CD_WRITE::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn && m_commitOnFocus.contains(watched)) {
        // Not when the window gets the focus back (from another window or a
        // message box, which commit-by-move itself may show).
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_adding)
            commitByMove();
    }
    return Form::eventFilter(watched, event);
}
