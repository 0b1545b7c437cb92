/*
 * Prepares the album forms for a test and drives them with simulated mouse, key and input method
 * events. Construction makes the directory and the answerer before it registers the forms;
 * destruction resets the form manager first, while both still exist. Forms are found by name in
 * that one shared manager.
 */
#include "albumfixture.h"

#include "notako/albums/registerforms.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>

using namespace Qt::StringLiterals;

AlbumFixture::AlbumFixture()
    : dir(std::make_unique<TestAppDir>())
    , answers(std::make_unique<MessageBox::ScriptedAnswerer>()) {
    // The application object outlives a single fixture, so only the first fixture sets it up.
    static bool setUp = false;
    if (!setUp) {
        Shell::setUpApplication(*qApp);
        setUp = true;
    }
    FormManager::instance().resetForTests();
    Shell::registerForms();
    Albums::registerForms();
}

AlbumFixture::~AlbumFixture() {
    FormManager::instance().resetForTests();
    answers.reset();
    dir.reset();
}

Form *AlbumFixture::show(const QString &name) {
    Form *form = FormManager::instance().show(name);
    if (form && !QTest::qWaitForWindowActive(form))
        qWarning("%s did not become active", qPrintable(name));
    return form;
}

void AlbumFixture::activate(const QString &name) {
    FormManager::instance().activate(name);
    if (!QTest::qWaitForWindowActive(FormManager::instance().form(name)))
        qWarning("%s did not become active", qPrintable(name));
}

void AlbumFixture::click(const QString &form, const QString &button) const {
    auto *b = child<QAbstractButton>(form, button);
    // On failure this returns from click only; the calling test function runs on.
    QVERIFY2(b, qPrintable(form + u'.' + button));
    QTest::mouseClick(b, Qt::LeftButton);
}

void AlbumFixture::type(QWidget *box, const QString &text) const {
    QWidget *target = box;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        target = combo->lineEdit();
    QTest::mouseClick(target, Qt::LeftButton);
    // Selecting everything lets the first typed character replace the old text. Empty text has no
    // such character, so Backspace clears the selection.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(target, Qt::Key_Backspace);
    else
        typeText(target, text);
}

void AlbumFixture::typeText(QWidget *target, const QString &text) {
    bool ascii = true;
    // A single character from 0x80 up sends the whole string as one commit.
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(target, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}
