#pragma once

#include <QWidget>

class QLineEdit;

namespace tobiran {

// The settings window "設定": registers the password and chooses the program. It is destroyed
// when it closes, so every opening starts with empty boxes.
class RForm3 : public QWidget {
    Q_OBJECT

public:
    explicit RForm3(QWidget *parent = nullptr);

private:
    void registerNewPassword();
    void chooseProgram();

    QLineEdit *m_password;
    QLineEdit *m_fileName;
    bool m_registering = false;
};

} // namespace tobiran
