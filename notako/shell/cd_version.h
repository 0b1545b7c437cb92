#pragma once

#include "form.h"

// The version dialog, placed flush above the main menu; modeless, closed by
// its "OK" button or with the main menu.
class CD_VERSION : public Form {
    Q_OBJECT
public:
    explicit CD_VERSION(QWidget *parent = nullptr);

protected:
    void loadHandler() override;
};
