// The keyboard alone works every window: Tab and Shift+Tab go round each form
// in its designed order (reading order where none is designed), leaving the
// grids without moving their current row; Return presses the focused button.
#include "formsfixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/datasource.h"
#include "notako/shell/processvalues.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// Names the members of a control array, counting from 0: array("Text1", 3) gives Text1(0),
// Text1(1) and Text1(2). A count of 0 gives an empty list.
QStringList array(const QString &name, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << u"%1(%2)"_s.arg(name).arg(i);
    return names;
}

// The control of the order that holds the focus (a combo's edit field is the combo).
QString focusedControl(const Form *form, const QStringList &order) {
    // Climbs from the focus widget through its parents until a name from the order turns up,
    // because the focus may sit in an inner widget of the listed control. The climb ends at the
    // form.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (order.contains(w->objectName()))
            return w->objectName();
        if (w == form)
            break;
    }
    // No listed control holds the focus. The angle brackets keep the result from equalling a
    // listed name, so the comparison fails and its message shows where the focus went.
    QWidget *focus = QApplication::focusWidget();
    return focus ? u"<%1>"_s.arg(focus->objectName()) : u"<none>"_s;
}

// One entry per grid in findChildren order, hidden grids included. The row comes from the data
// source and not from the view, so two calls on the same form can be compared entry by entry.
QList<int> currentRows(const Form *form) {
    QList<int> rows;
    for (const Db::BoundGrid *grid : form->findChildren<Db::BoundGrid *>())
        rows << grid->sourceModel()->source()->currentRow();
    return rows;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and each data row, so no row works
    // on the fixture of the row before.
    void init() { m_f = std::make_unique<FormsFixture>(); }
    void cleanup() { m_f.reset(); }

    void tabGoesRoundInTheDesignedOrder_data() {
        QTest::addColumn<QString>("form");
        // The order starts with the control that is given the focus first; the wrap back to it is
        // not listed, as the test adds it.
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("pressed"); // a button pressed first, if any
        QTest::newRow("CD_MAIN") << u"CD_MAIN"_s
                                 << QStringList{u"Command1"_s, u"Command2"_s, u"Command4"_s,
                                                u"Command3"_s, u"Command6"_s, u"Command5"_s}
                                 << QString();
        // With a single control, Tab has to come back to the same button: the test expects
        // Command1, Command1.
        QTest::newRow("CD_VERSION") << u"CD_VERSION"_s << QStringList{u"Command1"_s} << QString();
        // Text6 is a multi-line edit, so this row also checks that Tab leaves it and is not typed
        // into the text.
        QTest::newRow("CD_WRITE") << u"CD_WRITE"_s
                                  << QStringList{u"Text1"_s,      u"DBCombo1"_s,   u"DBCombo2"_s,
                                                 u"DBCombo3"_s,   u"DBCombo4"_s,   u"Text2"_s,
                                                 u"DBCombo5"_s,   u"Command1"_s,   u"Text3"_s,
                                                 u"Text4"_s,      u"Text5"_s,      u"Command2"_s,
                                                 u"Text6"_s,      u"SSCommand1"_s, u"SSCommand2"_s,
                                                 u"SSCommand3"_s, u"SSCommand4"_s, u"SSCommand8"_s,
                                                 u"SSCommand9"_s, u"SSCommand5"_s, u"SSCommand6"_s,
                                                 u"SSCommand7"_s}
                                  << QString();
        QTest::newRow("CD_KYOKU") << u"CD_KYOKU"_s
                                  << QStringList{u"DBGrid1"_s,  u"Command4"_s, u"Command5"_s,
                                                 u"Command2"_s, u"Command1"_s, u"Command3"_s}
                                  << QString();
        QTest::newRow("CD_TOURO") << u"CD_TOURO"_s
                                  << QStringList{u"DBCombo1"_s, u"DBCombo4"_s, u"DBCombo2"_s,
                                                 u"DBCombo3"_s, u"DBGrid1"_s,  u"Command8"_s,
                                                 u"Command2"_s, u"Command6"_s, u"DBGrid2"_s,
                                                 u"Command4"_s, u"Command5"_s, u"Command1"_s,
                                                 u"Command3"_s}
                                  << QString();
        // Twelve boxes, Text1(0) to Text1(11), and then five buttons: 17 stops.
        QTest::newRow("CD_PRINT") << u"CD_PRINT"_s
                                  << array(u"Text1"_s, 12) +
                                         QStringList{u"Command1"_s, u"Command2"_s, u"Command4"_s,
                                                     u"Command5"_s, u"Command3"_s}
                                  << QString();
        QTest::newRow("CD_PRKYO") << u"CD_PRKYO"_s
                                  << QStringList{u"DBGrid1"_s, u"Command2"_s, u"Command1"_s}
                                  << QString();
        QTest::newRow("CD_PRDAY") << u"CD_PRDAY"_s
                                  << QStringList{u"DBGrid1"_s, u"Command2"_s, u"Command1"_s}
                                  << QString();
        QTest::newRow("CD_SAKYO") << u"CD_SAKYO"_s
                                  << QStringList{u"DBCombo1"_s, u"DBGrid1"_s,  u"Command2"_s,
                                                 u"DBGrid2"_s,  u"Command4"_s, u"Command1"_s,
                                                 u"Command3"_s}
                                  << QString();
        // No designed order: reading order, top to bottom and left to right.
        QTest::newRow("CD_CICYO") << u"CD_CICYO"_s
                                  << QStringList{u"DBGrid1"_s,  u"Command5"_s, u"Text1"_s,
                                                 u"Command1"_s, u"Command6"_s, u"Command3"_s,
                                                 u"Command2"_s}
                                  << QString();
        // These five controls come before the rank rows. The best-1000 row below takes them again
        // with mid(0, 5), so a control added here must change that count too.
        QStringList ranking = {u"DBCombo1"_s, u"Command4"_s, u"Command7"_s, u"Command6"_s,
                               u"Command5"_s};
        // Each rank row is crossed as Text1, Text5, Text2 before the next one starts, which adds
        // 30 names to the five above.
        for (int k = 0; k < 10; ++k)
            ranking << u"Text1(%1)"_s.arg(k) << u"Text5(%1)"_s.arg(k) << u"Text2(%1)"_s.arg(k);
        QTest::newRow("CD_RUNKI") << u"CD_RUNKI"_s << ranking << QString();
        // With the best-1000 list shown over the rank rows.
        QTest::newRow("CD_RUNKI best 1000")
            << u"CD_RUNKI"_s << ranking.mid(0, 5) + QStringList{u"DBGrid2"_s} << u"Command7"_s;
    }

    void tabGoesRoundInTheDesignedOrder() {
        QFETCH(QString, form);
        QFETCH(QStringList, order);
        QFETCH(QString, pressed);
        Form *window = m_f->open(form);
        QVERIFY(window);
        if (!pressed.isEmpty())
            m_f->click(form, pressed);
        // Every grid stands on its second row, which Tab must not change.
        for (Db::BoundGrid *grid : window->findChildren<Db::BoundGrid *>()) {
            // Row index 1 is the second row. Hidden grids and those with fewer than two rows stay
            // where they are, and currentRows still records them.
            if (grid->isVisible() && grid->model()->rowCount() > 1)
                grid->setCurrentIndex(grid->model()->index(1, 0));
        }
        // Taken after the button press and the moves to the second row, so that from here on only
        // the Tab keys could change it.
        const QList<int> rows = currentRows(window);
        window->findChild<QWidget *>(order.first())->setFocus(Qt::TabFocusReason);

        // The starting control is noted before the first key, so n keys give n + 1 names, and the
        // last must be the first again.
        QStringList forward{focusedControl(window, order)};
        for (int i = 0; i < order.size(); ++i) {
            // The key goes to the widget that has the focus at this moment, which can be a combo's
            // edit field and not the control named in the order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << focusedControl(window, order);
        }
        QCOMPARE(forward, order + QStringList{order.first()});

        // The forward round has just been checked to end on the first control, so the backward
        // round starts there without setting the focus again.
        QStringList backward{focusedControl(window, order)};
        for (int i = 0; i < order.size(); ++i) {
            // Qt reports Shift+Tab as the key Backtab with the Shift modifier still set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward << focusedControl(window, order);
        }
        // The first control, then the whole order from its end: A, B, C becomes A, C, B, A. The
        // index is signed, so the loop can end at -1.
        QStringList reversed{order.first()};
        for (qsizetype i = order.size() - 1; i >= 0; --i)
            reversed << order.at(i);
        QCOMPARE(backward, reversed);
        QCOMPARE(currentRows(window), rows);
        QCOMPARE(m_f->answers->shown().size(), 0); // no message on the way
    }

    // Inside a grid the arrows, Page Up/Down and Home/End move; Tab in a cell
    // being edited keeps what was typed and goes on to the next control.
    void keysInsideAGrid() {
        Form *form = m_f->open(u"CD_KYOKU"_s);
        auto *grid = form->findChild<Db::BoundGrid *>(u"DBGrid1"_s);
        Db::DataSource *source = grid->sourceModel()->source();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(source->currentRow(), 1);
        // Ctrl+End goes to the last cell; column 2 is the third column.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().column(), 2);
        // Ctrl+Home returns to the first row and the first column. The edit below relies on both,
        // since it moves one column to the right from here.
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(source->currentRow(), 0);
        QTest::keyClick(grid, Qt::Key_PageDown);
        // How far a page goes depends on the height of the grid, so the test asks only that the
        // row moved.
        QVERIFY(grid->currentIndex().row() > 0);
        QTest::keyClick(grid, Qt::Key_PageUp);
        QCOMPARE(source->currentRow(), 0);

        // From column 0 to column 1, the cell whose text is read back below.
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        // The focus must have moved into a child of the grid. If F2 opened no editor, the focus
        // would still be on the grid and the test stops here.
        QVERIFY(editor && editor != grid && grid->isAncestorOf(editor));
        // End drops any selection and puts the cursor after the text, so the x is appended and
        // does not replace what was there.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, u"x"_s);
        QTest::keyClick(editor, Qt::Key_Tab);
        // Tab leaves the grid for the next control of the form's order and does not go on to the
        // next cell.
        QCOMPARE(QApplication::focusWidget()->objectName(), u"Command4"_s);
        QCOMPARE(source->currentRow(), 0);
        // The model already holds the new text before the button is pressed; the query below then
        // checks that it reached the database.
        QCOMPARE(grid->model()->index(0, 1).data().toString(), u"曲1-1x"_s);
        m_f->click(u"CD_KYOKU"_s, u"Command4"_s); // 保存
        QCOMPARE(m_f->dir->scalar(u"SELECT 収録曲 FROM 収録曲 WHERE ID = 1"_s), u"曲1-1x"_s);
    }

    // Return and Enter press the focused button; in a box they close nothing.
    void returnPressesTheFocusedButton_data() {
        // Key and modifiers travel as plain int and are turned back into Qt's types by the press
        // lambda.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The Enter key of the numeric pad has its own key code and carries the keypad modifier.
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void returnPressesTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto press = [&](QWidget *target) {
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        FormManager &manager = FormManager::instance();
        Form *menu = m_f->open(u"CD_MAIN"_s);
        // Set before the button is pressed, because that press loads the album form.
        ProcessValues::SelectedAlbumId = 0; // the album form holds every album
        auto *command1 = menu->findChild<QAbstractButton *>(u"Command1"_s);
        command1->setFocus();
        press(command1);
        QVERIFY(manager.isLoaded(u"CD_WRITE"_s));

        // A square button of the album form: "次" moves to the next album.
        Form *write = manager.form(u"CD_WRITE"_s);
        // Qt gives the keyboard focus to a widget of the active window, so the new form must be
        // active before setFocus can take effect.
        QVERIFY(QTest::qWaitForWindowActive(write));
        auto *next = write->findChild<QAbstractButton *>(u"SSCommand3"_s);
        next->setFocus();
        press(next);
        QCOMPARE(write->findChild<QLabel *>(u"Label1"_s)->text(), u"2"_s);

        auto *title = write->findChild<QWidget *>(u"Text1"_s);
        title->setFocus();
        // Return in a single-line box must not reach a button of the form; the isLoaded check
        // below covers this press and the next one.
        press(title);
        auto *remarks = write->findChild<QPlainTextEdit *>(u"Text6"_s);
        remarks->setFocus();
        press(remarks);
        QVERIFY(manager.isLoaded(u"CD_WRITE"_s));
        // The text is exactly one line break, so the remarks must have been empty before the key.
        QCOMPARE(remarks->toPlainText(), u"\n"_s); // a new line in the remarks

        auto *exit = write->findChild<QAbstractButton *>(u"SSCommand7"_s);
        exit->setFocus();
        press(exit);
        // The same key that left the form open in the text boxes closes it from this button.
        QVERIFY(!manager.isLoaded(u"CD_WRITE"_s));
    }

private:
    std::unique_ptr<FormsFixture> m_f;
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
