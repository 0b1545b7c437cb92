#include "cd_kyoku.h"

#include "albumtexts.h"
#include "cd_write.h"

#include "notako/boundwidgets/boundcontrols.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/navigationbar.h"
#include "notako/core/datasource.h"
#include "notako/shell/controls.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

using Controls::addButton;

CD_KYOKU::CD_KYOKU(QWidget *parent)
    : Form(u"CD_KYOKU"_s, parent) {
    setWindowTitle(u"収録曲登録"_s);
    Data1 = new Db::DataSource(u"Data1"_s, this);
    Data1->setDatabaseName(u"ONBAKO.mdb"_s);
    Data1->setRecordSource(u"収録曲"_s);

    auto *label2 = new QLabel(u"アルバムID"_s, this);
    label2->setObjectName(u"Label2"_s);
    Twips::place(label2, 240, 120, 972, 252);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(u"Text1"_s);
    // It carries the album of the row; typing another number would move the
    // row to another album.
    Text1->setReadOnly(true);
    Text1->setFocusPolicy(Qt::NoFocus);
    QPalette readOnlyLook = Text1->palette();
    readOnlyLook.setColor(QPalette::Base, readOnlyLook.color(QPalette::Window));
    Text1->setPalette(readOnlyLook);
    Twips::place(Text1, 1320, 120, 1212, 264);
    Controls::nameAfter(label2, Text1);
    Db::bindLineEdit(*Data1, Text1, u"アルバムID"_s);

    // In the tab order: the grid first, so it has the focus when the form opens.
    DBGrid1 = new Db::BoundGrid(u"DBGrid1"_s, this);
    Twips::place(DBGrid1, 120, 480, 5532, 2172);
    Controls::name(DBGrid1, u"収録曲"_s);
    DBGrid1->bind(Data1,
                  {{u"曲順"_s, u"曲順"_s, Twips::toPixels(576)},
                   {u"収録曲"_s, u"収録曲"_s, Twips::toPixels(3456)},
                   {u"コメント"_s, u"コメント"_s, Twips::toPixels(1236)}},
                  {false, true, true});
    connect(DBGrid1, &Db::BoundGrid::keyPressed, this,
            [this](QKeyEvent *event) { fillAlbumNumber(Db::BoundGrid::typesIntoCell(event)); });
    connect(DBGrid1, &Db::BoundGrid::mousePressed, this, [this] { fillAlbumNumber(true); });

    auto *navigation = new Db::NavigationBar(u"Data1Bar"_s, u"曲選択"_s, this);
    navigation->setDataSource(Data1);
    Twips::place(navigation, 240, 2760, 2052, 264);

    connect(addButton(this, u"Command4"_s, u"保存"_s, 2880, 2760, 612, 372), &QPushButton::clicked,
            this, &CD_KYOKU::save);
    connect(addButton(this, u"Command5"_s, u"取消"_s, 3600, 2760, 612, 372), &QPushButton::clicked,
            this, [this] { Data1->restoreBoundControls(); });
    connect(addButton(this, u"Command2"_s, u"削除"_s, 4320, 2760, 612, 372), &QPushButton::clicked,
            this, &CD_KYOKU::remove);
    connect(addButton(this, u"Command1"_s, u"終了"_s, 5040, 2760, 612, 372), &QPushButton::clicked,
            this, [this] { FormManager::instance().unload(objectName()); });
    connect(addButton(this, u"Command3"_s, u"ヘルプ"_s, 4560, 120, 1092, 252),
            &QPushButton::clicked, this, [] { Help::sendF1(); });

    Twips::setOuterSize(this, 5808, 3252);
}

void CD_KYOKU::loadHandler() {
    Twips::moveOuter(this, 1000, 100);
    Data1->setDatabaseName(ProcessValues::DatabasePath);
    if (auto *albumForm = FormManager::instance().formAs<CD_WRITE>(u"CD_WRITE"_s))
        m_album = albumForm->albumNumberText();
    Text1->setText(m_album);
    // With no album on the album form there is nothing to list: the statement
    // would end without a number.
    const QString album = m_album.isEmpty() ? u"NULL"_s : m_album;
    // The tracks as they were stored: an unordered query would come in the
    // order of the album's index, which sorts them by track number as text.
    Data1->setRecordSource(
        u"SELECT 収録曲.アルバムID,収録曲.曲順,収録曲.収録曲,収録曲.コメント FROM "
        u"収録曲 WHERE アルバムID = "_s +
        album + u" ORDER BY 収録曲.ID"_s);
    if (Db::Status opened = Data1->refresh(); opened.kind() == Db::Status::Kind::Busy)
        MessageBox::show(AlbumTexts::notLoaded(opened), MessageBox::ExclamationOk);
    if (m_album.isEmpty())
        DBGrid1->sourceModel()->setAllowAddNew(false);
    DBGrid1->setFocus();
}

// What the grid's key and mouse events do: put the album's number into the
// row, so a row begun in the new-row line is stored with it. Without an album
// only what would type into a cell is refused; other keys work as usual.
void CD_KYOKU::fillAlbumNumber(bool typing) {
    if (m_album.isEmpty()) {
        if (!typing)
            return;
        MessageBox::show(u"アルバムが表示されていないので、収録曲を登録出来ません。"_s
                         u"\r\n音楽コレクション登録でアルバムを表示してから開いて下さい。"_s,
                         MessageBox::ExclamationOk);
        return;
    }
    if (Text1->text() == m_album)
        return;
    Text1->setText(m_album);
    if (Db::Binding *binding = Db::bindingOf(Text1))
        binding->markChanged();
}

void CD_KYOKU::save() {
    if (Db::Status saved = Data1->saveBoundControls(); !saved)
        MessageBox::show(AlbumTexts::saveFailed(saved), MessageBox::ExclamationOk);
}

void CD_KYOKU::remove() {
    // Any failure ends the handler silently.
    if (MessageBox::confirmDelete())
        (void)Data1->removeAndMoveOn();
}

void CD_KYOKU::unloadHandler() {
    ProcessValues::TrackFormClosed = 1;
}
