/*
 * Shows one album in bound boxes and lets the user edit it. The constructor builds eleven line
 * edits from a table, adds the remarks box and binds them all to Data1; loadHandler then fetches
 * the album in SelectedAlbumId. The album number is the exception among the boxes: typing in it
 * clears its changed mark, and unloadHandler tells the user that such a number was not kept. That
 * handler also closes the two views opened from here.
 */
#include "cd_print.h"

#include "browsecontrols.h"
#include "notako/shell/controls.h"

#include "notako/boundwidgets/boundcontrols.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace BrowseControls;
using Controls::addButton;
using Controls::addLabel;

namespace {

// The views that live only while this form is open, in their closing order.
const QStringList Views = {u"CD_PRKYO"_s, u"CD_PRDAY"_s};

// Gives the names of a control array: "Text1" and 3 become "Text1(3)".
QString arrayName(const QString &name, int index) {
    return u"%1(%2)"_s.arg(name).arg(index);
}

} // namespace

CD_PRINT::CD_PRINT(QWidget *parent)
    : Form(u"CD_PRINT"_s, parent) {
    setWindowTitle(u"音楽コレクション表示"_s);
    Data1 = addDataSource(this, u"Data1"_s, u"音楽コレクション"_s);

    // The row order matters: it sets the object names and the tab order, and the album number must
    // stay first because m_boxes.first() is taken to be its box. Widths are in twips.
    const struct {
        const char16_t *label;
        const char16_t *field;
        int labelWidth;
        int boxWidth;
    } fields[] = {
        {u"アルバムID", u"アルバムID", 1212, 1092},
        {u"タイトル", u"タイトル", 1212, 3612},
        {u"ｱｰﾃｨｽﾄﾒｲ", u"ｱｰﾃｨｽﾄﾒｲ", 1212, 3012},
        {u"アーティスト名", u"アーティスト名", 1212, 3012},
        {u"ジャンル", u"ジャンル", 1092, 1932},
        {u"レーベル", u"レーベル", 1092, 1932},
        {u"リリース日", u"リリース日", 1092, 2412},
        {u"収録メディア", u"収録メディア", 1092, 1932},
        {u"収録曲数", u"収録曲数", 1092, 1092},
        {u"購入日", u"購入日", 972, 2412},
        {u"購入価格", u"購入価格", 1092, 1092},
    };
    // Built in the tab order: the album number box first, so it has the focus.
    int top = 120;
    for (const auto &design : fields) {
        // The list size before the append is the index of the new box. The first row gives Label2
        // and Text1(0), the eleventh Label12 and Text1(10).
        const int index = int(m_boxes.size());
        QLabel *label = addLabel(this, u"Label%1"_s.arg(index + 2),
                                 QString::fromUtf16(design.label), 120, top, design.labelWidth);
        auto *box = new QLineEdit(this);
        box->setObjectName(arrayName(u"Text1"_s, index));
        Twips::place(box, 1440, top, design.boxWidth, 264);
        Controls::nameAfter(label, box);
        Db::bindLineEdit(*Data1, box, QString::fromUtf16(design.field));
        m_boxes << box;
        // Eleven rows start at 120 to 3720 twips, so the last box ends at 3984, above the remarks
        // box at 4080.
        top += 360;
    }
    // The database numbers the albums: a number typed over the shown one is
    // never stored (the unload handler says so), the rest of the row is.
    QLineEdit *number = m_boxes.first();
    // textEdited is emitted for typing but not for setText, so filling the box from the database
    // does not come through here. The mark is cleared again after every edit, as each one could
    // set it anew.
    connect(number, &QLineEdit::textEdited, this, [number] {
        if (Db::Binding *binding = Db::bindingOf(number))
            binding->clearChanged();
    });
    QLabel *label13 = addLabel(this, u"Label13"_s, u"備考"_s, 120, 4080, 612);
    auto *remarks = new QPlainTextEdit(this);
    remarks->setObjectName(arrayName(u"Text1"_s, 11));
    // Without this, Tab would insert a tab character into the remarks instead of moving on to the
    // buttons.
    remarks->setTabChangesFocus(true);
    remarks->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Twips::place(remarks, 840, 4080, 4932, 852);
    Controls::nameAfter(label13, remarks);
    Db::bindPlainTextEdit(*Data1, remarks, u"備考"_s);

    FormManager &manager = FormManager::instance();
    connect(addButton(this, u"Command1"_s, u"収録曲表示"_s, 1800, 5040, 1332, 252),
            &QPushButton::clicked, this, [&manager] { manager.show(u"CD_PRKYO"_s); });
    connect(addButton(this, u"Command2"_s, u"視聴日表示"_s, 3240, 5040, 1212, 252),
            &QPushButton::clicked, this, [&manager] { manager.show(u"CD_PRDAY"_s); });
    connect(addButton(this, u"Command4"_s, u"ヘルプ"_s, 4560, 5040, 1212, 252),
            &QPushButton::clicked, this, [] { Help::sendF1(); });
    connect(addButton(this, u"Command5"_s, u"取り消し"_s, 3240, 5400, 1212, 252),
            &QPushButton::clicked, this, [this] { Data1->restoreBoundControls(); });
    connect(addButton(this, u"Command3"_s, u"終了"_s, 4560, 5400, 1212, 252), &QPushButton::clicked,
            this, [this, &manager] { manager.unload(objectName()); });

    Twips::setOuterSize(this, 5892, 5748);
}

void CD_PRINT::loadHandler() {
    Twips::moveOuter(this, 1000, 100);
    Data1->setDatabaseName(ProcessValues::DatabasePath);
    // アルバムID has to remain the first column, because unloadHandler reads the stored number with
    // value(0).
    Data1->setRecordSource(
        u"SELECT アルバムID,タイトル,ｱｰﾃｨｽﾄﾒｲ,アーティスト名,ジャンル,レーベル,リリース日,"
        u"収録メディア,収録曲数,購入日,購入価格,備考 FROM 音楽コレクション WHERE アルバムID = "_s +
        Db::sqlNumber(ProcessValues::SelectedAlbumId.toNumber()));
    (void)Data1->refresh();
    m_boxes.first()->setFocus();
}

void CD_PRINT::unloadHandler() {
    // The form manager has stored the other changes (or reported why not).
    const Db::Result<QVariant> stored = Data1->value(0);
    // With album 12 shown and 99 typed over it, "99" differs from "12" and the message appears.
    // When the stored number cannot be read there is nothing to compare, so no message is shown,
    // but the views below are still closed.
    if (stored && m_boxes.first()->text() != stored.value().toString())
        MessageBox::show(u"アルバムIDはデータベースが付ける番号なので、変更出来ません。"_s
                         u"\r\n入力されたアルバムIDは保存しませんでした。"_s,
                         MessageBox::ExclamationOk);
    for (const QString &view : Views)
        FormManager::instance().unload(view);
}
