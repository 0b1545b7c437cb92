#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace tobiran {

class RForm3;
enum class PasswordCheck;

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
    void launch();
    void openSettings();
    void showSettings();
    void closeBoth();
    // Checks the typed password off the GUI thread, then goes on with the result.
    void checkThen(std::function<void(PasswordCheck)> next);

    QLineEdit *m_password;
    QPointer<RForm3> m_settings;
    bool m_checking = false;
};

} // namespace tobiran
