#pragma once

#include "notako/boundwidgets/lookupcombo.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/testkit/testappdir.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

// A program directory with a fresh database, the shell and album forms
// registered, and every message box answered by script.
struct AlbumFixture {
    AlbumFixture();
    ~AlbumFixture();

    // Shows a form through the form manager and waits until it is the active one.
    Form *show(const QString &name);
    void activate(const QString &name);

    template <typename T> T *child(const QString &form, const QString &name) const {
        Form *f = FormManager::instance().form(form);
        return f ? f->findChild<T *>(name) : nullptr;
    }
    void click(const QString &form, const QString &button) const;
    // Replaces the text of a box or a combo's edit area as the user would.
    void type(QWidget *box, const QString &text) const;
    // Types into the focused widget: Japanese text arrives from the input method.
    static void typeText(QWidget *target, const QString &text);

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<MessageBox::ScriptedAnswerer> answers;
};
