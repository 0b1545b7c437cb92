#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace tobiran {

class RForm3;

// The main window "トビラン": the password box, start, settings and exit.
class RForm1 : public QWidget {
    Q_OBJECT

public:
    explicit RForm1(QWidget *parent = nullptr);
    ~RForm1() override;

    // The settings window while it is open, else null.
    RForm3 *settingsWindow() const;

private:
    void start();
    void openSettings();
    void closeBoth();

    QLineEdit *m_password;
    QPointer<RForm3> m_settings;
};

} // namespace tobiran
