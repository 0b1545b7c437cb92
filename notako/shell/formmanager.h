#pragma once

#include "form.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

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

    // Returns the shown form, or nullptr when no form of that name is registered.
    Form *show(const QString &name);
    // Does nothing when the form is not loaded.
    void unload(const QString &name);
    bool isLoaded(const QString &name) const;
    Form *form(const QString &name) const;
    template <typename T> T *formAs(const QString &name) const {
        return qobject_cast<T *>(form(name));
    }

    // Unloads every loaded form without ending the program, and forgets the
    // registrations. For tests.
    void resetForTests();

private:
    FormManager() = default;
    // implementation details are the shell's own
};
