#pragma once

#include "form.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QWindow;

// Owns NOTAKO's open forms. Showing a form sets its window state to normal and
// loads it when it is not loaded (running its load handler); a loaded form is
// only restored and raised. Unloading runs the form's unload handler and
// destroys it, so the next showing loads it afresh. When the last form is
// unloaded the program ends.
class FormManager {
public:
    using Factory = std::function<Form *()>;

    static FormManager &instance();

    void registerForm(const QString &name, Factory factory);
    bool isRegistered(const QString &name) const;
    QStringList registeredNames() const;

    // Returns the shown form, or nullptr when no form of that name is registered
    // (or the form unloaded itself in its load handler).
    Form *show(const QString &name);
    // Does nothing when the form is not loaded, or while it is being unloaded.
    // While a message box waits for its answer, the unload is done once the
    // box and the handler that showed it have returned.
    // When pending edits cannot be stored the user is asked; a No keeps the
    // form loaded with what was typed.
    void unload(const QString &name);
    bool isLoaded(const QString &name) const;
    Form *form(const QString &name) const;
    template <typename T> T *formAs(const QString &name) const {
        return qobject_cast<T *>(form(name));
    }
    QStringList loadedNames() const;

    // Makes a loaded form the active window; its activation handler runs at
    // once when the active form changes, as for a switch by the user.
    void activate(const QString &name);
    // The form that last became the program's active form.
    Form *activeForm() const { return m_active; }

    // Set once start-up has shown the main menu: from then on, unloading the
    // last form ends the program.
    void setQuitWhenLastUnloaded(bool quit) { m_quitWhenLastUnloaded = quit; }

    // Unloads every loaded form without ending the program, and forgets the
    // registrations. For tests.
    void resetForTests();

private:
    FormManager();
    void becameActive(Form *form);
    void focusWindowChanged(QWindow *window);

    QHash<QString, Factory> m_factories;
    QStringList m_order;
    QHash<QString, QPointer<Form>> m_forms;
    QSet<QString> m_unloading;
    QPointer<Form> m_active;
    // Activations asked of the window system and not yet reported back, oldest
    // first: their reports are not a switch by the user.
    QList<QPointer<Form>> m_requested;
    bool m_quitWhenLastUnloaded = false;
};
