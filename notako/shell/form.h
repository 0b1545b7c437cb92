#pragma once

#include <QWidget>

class FormManager;

// One window of NOTAKO. A form owns its controls, data sources and handlers;
// the form manager loads, shows, activates and unloads it.
class Form : public QWidget {
    Q_OBJECT
public:
    // objectName() is the form's name (CD_WRITE, ...).
    explicit Form(const QString &name, QWidget *parent = nullptr);

protected:
    friend class FormManager;
    // Runs once, after construction and before the form is first shown.
    virtual void loadHandler() {}
    // Runs every time this form becomes the program's active form, the first
    // showing included; not when the user comes back from another program.
    virtual void activateHandler() {}
    // Runs when the form is unloaded, after the pending edits of its data
    // sources were written and before it is destroyed.
    virtual void unloadHandler() {}

    // The close box unloads the form through the form manager.
    void closeEvent(QCloseEvent *event) override;
    // Return and Enter press the focused button, as Space does; elsewhere they
    // do nothing to the form.
    void keyPressEvent(QKeyEvent *event) override;
};
