#pragma once

#include "form.h"

class QPushButton;

// The main menu: opens the four working screens, starts the report program,
// shows the version dialog and closes the program.
class CD_MAIN : public Form {
    Q_OBJECT
public:
    explicit CD_MAIN(QWidget *parent = nullptr);

    // The forms closed with the main menu, in the order they are unloaded.
    static QStringList workingForms();

protected:
    void unloadHandler() override;

private:
    QPushButton *addButton(QWidget *client, const QString &name, const QString &caption, int left,
                           int top, int width);
    void exitProgram();
};
