#include "cd_cicyo.h"

#include "formcontrols.h"
#include "notako/core/listeningtotals.h"
#include "notako/core/periodkey.h"
#include "notako/core/totalsupkeep.h"
#include "notako/shell/controls.h"

#include "notako/boundwidgets/boundcontrols.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/navigationbar.h"
#include "notako/core/connection.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/shell/fonts.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using Controls::addButton;
using Controls::addLabel;

namespace {

// 視聴日 by position, as the register writes it.
enum Column { DateColumn = 1, AlbumColumn = 2, KeyColumn = 3 };

QString listeningsOf(qint64 album) {
    return u"SELECT * FROM 視聴日 WHERE アルバムID = "_s + Db::sqlNumber(album) +
           u" ORDER BY 日付"_s;
}

} // namespace

CD_CICYO::CD_CICYO(QWidget *parent)
    : Form(u"CD_CICYO"_s, parent) {
    setWindowTitle(u"視聴日登録"_s);
    Data1 = new Db::DataSource(u"Data1"_s, this);
    Data1->setDatabaseName(u"ONBAKO.mdb"_s);
    Data1->setRecordSource(u"視聴日"_s);

    addLabel(this, u"Label1"_s, u"アルバムID"_s, 120, 120, 1332, 252);
    Label4[0] = FormControls::addValueLabel(this, u"Label4(0)"_s, 1440, 120, 1212, 252);
    addLabel(this, u"Label2"_s, u"タイトル"_s, 120, 600, 1332, 252);
    Label4[1] = FormControls::addValueLabel(this, u"Label4(1)"_s, 1440, 600, 5052, 252);
    addLabel(this, u"Label3"_s, u"アーティスト名"_s, 120, 1080, 1332, 252);
    Label4[2] = FormControls::addValueLabel(this, u"Label4(2)"_s, 1440, 1080, 3732, 252);

    QLabel *label5 = addLabel(this, u"Label5"_s, u"日付"_s, 120, 1560, 1092, 252);
    DBGrid1 = new Db::BoundGrid(u"DBGrid1"_s, this);
    Controls::nameAfter(label5, DBGrid1);
    const QFont gridFont = Fonts::font(u"ＭＳ Ｐゴシック"_s, 9);
    DBGrid1->setFont(gridFont);
    DBGrid1->horizontalHeader()->setFont(gridFont);
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The heading line and the one row of the current listening, tight at this
    // font: the grid grows from its designed 372 twips only as far as they need,
    // above the memo.
    const int line = QFontMetrics(gridFont).height() + 2;
    DBGrid1->horizontalHeader()->setFixedHeight(line);
    DBGrid1->verticalHeader()->setDefaultSectionSize(line);
    const int needed = Twips::fromPixels(2 * line + 2 * DBGrid1->frameWidth());
    Twips::place(DBGrid1, 1440, 1560, 3252, qBound(372, needed, 2040 - 1560));
    DBGrid1->bind(Data1,
                  {{u"日付"_s, u"日付"_s, Twips::toPixels(2916), Qt::AlignCenter,
                    Db::GridColumn::Format::LongDate}},
                  {false, false, true});
    connect(DBGrid1, &Db::BoundGrid::mousePressed, this, [this] { DBGrid1->setFocus(); });
    connect(addButton(this, u"Command5"_s, u"ヘルプ"_s, 5400, 1560, 1092, 372),
            &QPushButton::clicked, this, [] { Help::sendF1(); });

    QLabel *label6 = addLabel(this, u"Label6"_s, u"メモ"_s, 120, 2040, 1092, 252);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(u"Text1"_s);
    Controls::nameAfter(label6, Text1);
    Text1->setTabChangesFocus(true);
    Twips::place(Text1, 1440, 2040, 4812, 852);
    Db::bindPlainTextEdit(*Data1, Text1, u"メモ"_s);

    auto *navigation = new Db::NavigationBar(u"Data1Bar"_s, u"日付"_s, this);
    navigation->setDataSource(Data1);
    Twips::place(navigation, 120, 3120, 1692, 372);
    // Narrow move buttons leave the caption room in the designed width.
    for (QToolButton *button : navigation->findChildren<QToolButton *>())
        button->setFixedWidth(Twips::toPixels(270));
    connect(addButton(this, u"Command1"_s, u"視聴日登録"_s, 1920, 3120, 1092, 372),
            &QPushButton::clicked, this, &CD_CICYO::registerListening);
    connect(addButton(this, u"Command6"_s, u"メモ取消"_s, 3120, 3120, 1092, 372),
            &QPushButton::clicked, this, [this] { Data1->restoreBoundControls(); });
    connect(addButton(this, u"Command3"_s, u"削除"_s, 4320, 3120, 1092, 372), &QPushButton::clicked,
            this, &CD_CICYO::remove);
    // The current listening's key is restamped by the totals upkeep of the
    // unload, which restamps every listening of the album.
    connect(addButton(this, u"Command2"_s, u"終了"_s, 5520, 3120, 1092, 372), &QPushButton::clicked,
            this, [this] { FormManager::instance().unload(objectName()); });
    QPushButton *command4 = addButton(this, u"Command4"_s, u"合計"_s, 120, 3000, 972, 372);
    command4->hide(); // never shown
    connect(command4, &QPushButton::clicked, this, &CD_CICYO::recountTotals);

    Twips::setOuterSize(this, 6768, 3648);
}

void CD_CICYO::loadHandler() {
    Twips::moveOuter(this, 1000, 100);
    Data1->setDatabaseName(ProcessValues::DatabasePath);
    // The labels keep the album the form was opened with.
    Label4[0]->setText(ProcessValues::SelectedAlbumId.toText());
    Label4[1]->setText(ProcessValues::SelectedAlbumTitle);
    Label4[2]->setText(ProcessValues::SelectedArtistName);
    // Only this form writes 視聴日, and always for the album it lists.
    Db::Status status;
    m_connection = Db::Connection::open(ProcessValues::DatabasePath, &status);
    if (m_connection)
        connect(m_connection.get(), &Db::Connection::tableChanged, this,
                [this](const QString &table) {
                    if (table == u"視聴日"_s && RegisterAlbumId > 0)
                        m_changedAlbums.insert(RegisterAlbumId);
                });
}

void CD_CICYO::activateHandler() {
    // What was typed for the listed album is stored first; when it cannot be,
    // the list and its album stay, with the typing.
    if (!Data1->writePendingEdits()) {
        MessageBox::show(u"変更を保存出来ませんでした。"_s, MessageBox::ExclamationOk);
        return;
    }
    RegisterAlbumId = ProcessValues::SelectedAlbumId.toNumber();
    Data1->setRecordSource(listeningsOf(RegisterAlbumId));
    (void)Data1->refresh(); // an album without listenings lists nothing
}

void CD_CICYO::registerListening() {
    if (RegisterAlbumId <= 0) {
        MessageBox::show(u"アルバムが選ばれていないので、視聴日を登録出来ません。"_s,
                         MessageBox::ExclamationOk);
        return;
    }
    // A memo typed for the current listening is stored on its own first, so a
    // failure takes back only the new row. The blank row, numbered by the
    // database, made current and filled, is one change: a failure or a kill
    // between its two stores leaves no empty row.
    Db::Status status = Data1->writePendingEdits();
    auto connection = status ? Db::Connection::open(ProcessValues::DatabasePath, &status) : nullptr;
    if (connection) {
        Db::ScopedTransaction transaction(*connection);
        status = transaction.beginStatus();
        if (status)
            status = Data1->appendBlankRow();
        const QDate today = QDate::currentDate();
        if (status)
            status = Data1->setField(DateColumn, today.toString(Qt::ISODate));
        if (status)
            status = Data1->setField(AlbumColumn, RegisterAlbumId);
        if (status)
            status = Data1->setField(KeyColumn, *Listening::PeriodKey(today));
        if (status)
            status = Data1->update();
        if (status)
            status = transaction.commit();
        if (!status)
            Data1->cancelUpdate(); // the rollback then takes the blank row back
    }
    if (!status) {
        if (!Data1->hasCurrentRow())
            (void)Data1->moveLast();
        MessageBox::show(u"視聴日を登録出来ませんでした。"_s + u"\r\n"_s + status.message(),
                         MessageBox::ExclamationOk);
        return;
    }
    Text1->setFocus();
}

void CD_CICYO::remove() {
    // Any failure (no current row, no row left to move to) ends silently. The
    // totals follow at the next close.
    if (MessageBox::confirmDelete())
        (void)Data1->removeAndMoveOn();
}

void CD_CICYO::recountTotals() {
    Db::Status status;
    if (auto connection = Db::Connection::open(ProcessValues::DatabasePath, &status))
        (void)Listening::RecountListeningTotals(*connection, RegisterAlbumId);
}

void CD_CICYO::unloadHandler() {
    // The pending edits are stored by now. The register closes in every case;
    // a failed upkeep is said, and its albums are recounted later.
    QList<qint64> albums(m_changedAlbums.cbegin(), m_changedAlbums.cend());
    albums << RegisterAlbumId;
    const Listening::UpkeepOutcome outcome =
        Listening::UpdateTotalsOf(ProcessValues::DatabasePath, albums);
    if (!outcome.status)
        MessageBox::show(Listening::upkeepFailedMessage(outcome), MessageBox::ExclamationOk);
}
