#pragma once

#include "notako/shell/messagebox.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class Form;
class QComboBox;
class QSize;
class QWidget;

// Drives the real NOTAKO forms offscreen for the whole-program benchmark, and
// times an action from the user's click until the window that shows its result
// has been painted. Message boxes are answered (OK / No) and reported.
class AppDriver : public QObject {
    Q_OBJECT
public:
    AppDriver();
    ~AppDriver() override;

    // NOTAKO's start-up on a program directory, up to the main menu painted.
    bool start(const QString &appDir);
    // The same without the backup of the database, to see what the rest costs.
    bool startWithoutBackup(const QString &appDir);

    bool isBuilt(const QString &form) const;
    Form *form(const QString &name) const;
    QWidget *control(const QString &form, const QString &name) const;

    // Not timed: bring the program into the state before an action.
    Form *open(const QString &form); // shown, active and painted
    void close(const QString &form);
    void settle();

    // The user's actions. Each returns the window that shows the result.
    QWidget *click(const QString &form, const QString &button);
    // A press on the drop-down arrow of a combo; its list is the result.
    QWidget *dropDown(const QString &form, const QString &combo);
    void closeDropDown();
    // A click in the middle of a grid's column heading.
    QWidget *clickHeading(const QString &form, const QString &grid, int column);
    // A click on a grid's cell, which makes that row current.
    QWidget *clickCell(const QString &form, const QString &grid, int row, int column);
    // One drag of a grid's scroll bar to its end, which fetches the next rows.
    QWidget *dragToEnd(const QString &form, const QString &grid);
    // Drags a grid's scroll bar to the end until every row is fetched.
    QWidget *scrollToEnd(const QString &form, const QString &grid);
    // A plain top-level window, for a reference figure.
    QWidget *showEmptyWindow(const QSize &size);
    void closeEmptyWindow();
    // Replaces the text of a box or a combo as the user types it.
    void typeInto(const QString &form, const QString &box, const QString &text);
    // Shows a form after setting the album it is handed, as the browser does.
    Form *openOnAlbum(const QString &form, qint64 album, const QString &title,
                      const QString &artist);

    // Milliseconds from the start of `action` until the window it returns has
    // repainted, or a negative value with the reason in `note`.
    double time(const std::function<QWidget *()> &action, QString *note);
    // Waits until `window` is painted (for the start-up children).
    bool waitPainted(QWidget *window, int timeoutMs = 10000);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<QWidget *> m_painted;
    QComboBox *m_pressed = nullptr;
    std::unique_ptr<QWidget> m_empty;
    MessageBox::ScriptedAnswerer m_answers;
};
