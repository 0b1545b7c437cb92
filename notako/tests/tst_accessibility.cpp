// What a screen reader hears, read in-process through the interfaces that Qt's
// AT-SPI bridge serves: every interactive control of every window is named
// (after its label, or by a name of its own), every grid names its columns,
// and only one grid cell of a window reports the focus.
#include "formsfixture.h"

#include "notako/boundwidgets/boundgrid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// The interactive parts of a window without a name, hidden ones included (a
// screen reader's tree holds them too), and grid columns without a heading.
QStringList unnamed(QWidget *window) {
    QStringList found;
    QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(window)};
    QSet<QAccessibleInterface *> seen;
    // The tree the screen reader walks, and every widget besides (a hidden
    // one need not be in the tree to be shown later).
    for (QWidget *w : window->findChildren<QWidget *>())
        pending << QAccessible::queryAccessibleInterface(w);
    while (!pending.isEmpty()) {
        QAccessibleInterface *iface = pending.takeFirst();
        if (!iface || seen.contains(iface))
            continue;
        seen.insert(iface);
        const QString where = iface->object() ? iface->object()->objectName() : QString();
        // Qt's own hidden helpers (a menu bar's overflow button) never show.
        auto *widget = qobject_cast<QWidget *>(iface->object());
        if (widget && widget->isHidden() && where.startsWith(u"qt_"_s))
            continue;
        if (isInteractive(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty())
            found << u"%1 %3 (role %2)"_s.arg(where)
                         .arg(int(iface->role()))
                         .arg(QString::fromLatin1(
                             iface->object() ? iface->object()->metaObject()->className() : "?"));
        if (QAccessibleTableInterface *table = iface->tableInterface()) {
            for (int c = 0; c < table->columnCount(); ++c) {
                if (table->columnDescription(c).trimmed().isEmpty())
                    found << u"%1 column %2"_s.arg(where).arg(c);
            }
            continue; // its cells are values, named by their column
        }
        for (int i = 0; i < iface->childCount(); ++i)
            pending << iface->child(i);
    }
    return found;
}

QString nameOf(QWidget *control) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The grid cells of a window that say they have the focus.
QStringList focusedCells(QWidget *window) {
    QStringList cells;
    for (Db::BoundGrid *grid : window->findChildren<Db::BoundGrid *>()) {
        QAccessibleTableInterface *table =
            QAccessible::queryAccessibleInterface(grid)->tableInterface();
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (QAccessibleInterface *cell = table->cellAt(r, c); cell && cell->state().focused)
                    cells << u"%1[%2,%3]"_s.arg(grid->objectName()).arg(r).arg(c);
    }
    return cells;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_f = std::make_unique<FormsFixture>(); }
    void cleanup() { m_f.reset(); }

    void everyControlIsNamed_data() { FormsFixture::addFormRows(); }

    void everyControlIsNamed() {
        QFETCH(QString, form);
        Form *window = m_f->open(form);
        QVERIFY(window);
        const QStringList missing = unnamed(window);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_s)));
        if (form == u"CD_RUNKI"_s) { // and its best-1000 list
            m_f->click(u"CD_RUNKI"_s, u"Command7"_s);
            const QStringList missingThen = unnamed(window);
            QVERIFY2(missingThen.isEmpty(), qPrintable(missingThen.join(u", "_s)));
        }
    }

    // The names are the captions of the designed labels; a grid's columns are its headings.
    void namesAreTheLabels_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("title box") << u"CD_WRITE"_s << u"Text1"_s << u"タイトル"_s;
        QTest::newRow("artist combo") << u"CD_WRITE"_s << u"DBCombo2"_s << u"アーティスト名"_s;
        QTest::newRow("remarks") << u"CD_WRITE"_s << u"Text6"_s << u"備考"_s;
        QTest::newRow("browser reading combo") << u"CD_TOURO"_s << u"DBCombo4"_s << u"ｱｰﾃｨｽﾄﾒｲ"_s;
        QTest::newRow("browser result grid")
            << u"CD_TOURO"_s << u"DBGrid2"_s << u"検　索　結　果"_s;
        QTest::newRow("detail price") << u"CD_PRINT"_s << u"Text1(10)"_s << u"購入価格"_s;
        QTest::newRow("song title") << u"CD_SAKYO"_s << u"DBCombo1"_s << u"曲名"_s;
        QTest::newRow("register memo") << u"CD_CICYO"_s << u"Text1"_s << u"メモ"_s;
        QTest::newRow("first title") << u"CD_RUNKI"_s << u"Text1(0)"_s << u"第１位 タイトル"_s;
        QTest::newRow("tenth total") << u"CD_RUNKI"_s << u"Text2(9)"_s << u"第１０位 合計"_s;
        QTest::newRow("period") << u"CD_RUNKI"_s << u"DBCombo1"_s << u"ランキング選択"_s;
    }

    void namesAreTheLabels() {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QWidget *widget = m_f->open(form)->findChild<QWidget *>(control);
        QVERIFY(widget);
        QCOMPARE(nameOf(widget), name);
    }

    // A combo's name is its field, its value what it holds; the list of a grid's columns.
    void comboValueAndGridColumns() {
        Form *form = m_f->open(u"CD_TOURO"_s);
        auto *genre = form->findChild<QComboBox *>(u"DBCombo3"_s);
        m_f->type(genre, u"ジャズ"_s);
        QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(genre);
        QCOMPARE(combo->text(QAccessible::Name), u"ジャンル"_s);
        QCOMPARE(combo->text(QAccessible::Value), u"ジャズ"_s);
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QVERIFY(combo->childCount() >= 1);

        QAccessibleTableInterface *table =
            QAccessible::queryAccessibleInterface(form->findChild<QWidget *>(u"DBGrid1"_s))
                ->tableInterface();
        QStringList columns;
        for (int c = 0; c < table->columnCount(); ++c)
            columns << table->columnDescription(c);
        QCOMPARE(columns, (QStringList{u"アルバムID"_s, u"タイトル"_s, u"ｱｰﾃｨｽﾄﾒｲ"_s,
                                       u"アーティスト名"_s, u"ジャンル"_s}));
    }

    // Of the two grids of the browser only the one with the focus has a
    // focused cell, its current cell; with the focus on a combo, none has.
    void oneFocusedCellPerWindow() {
        Form *form = m_f->open(u"CD_TOURO"_s);
        auto *list = form->findChild<Db::BoundGrid *>(u"DBGrid1"_s);
        list->setFocus();
        list->setCurrentIndex(list->model()->index(2, 1));
        QCOMPARE(focusedCells(form), QStringList{u"DBGrid1[2,1]"_s});
        QTest::keyClick(list, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"DBGrid2"_s);
        QCOMPARE(focusedCells(form), QStringList{u"DBGrid2[0,0]"_s});
        form->findChild<QWidget *>(u"DBCombo1"_s)->setFocus();
        QCOMPARE(focusedCells(form), QStringList());
        // The grid still shows its current row, which the buttons act on.
        QCOMPARE(list->sourceModel()->source()->currentRow(), 2);
    }

private:
    std::unique_ptr<FormsFixture> m_f;
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
