#pragma once

#include "librarycheck.h"
#include "systemdirectory.h"

#include <QColor>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace miharico {

// Colours are given as the platform's &H00BBGGRR values.
QColor colourFromBgr(unsigned int bbggrr);
constexpr unsigned int UntestedColour = 0x00000000; // black
constexpr unsigned int PresentColour = 0x00FF0000;  // blue
constexpr unsigned int MissingColour = 0x000000FF;  // red
constexpr unsigned int LineColour = 0x0000FF00;     // green

// The only window: the 21 library names, coloured by the last check.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(SystemDirectorySource source = platformSystemDirectory,
                   QWidget *parent = nullptr);

private:
    void buildControls();
    void command1Click();

    SystemDirectorySource m_source;
    std::array<QLabel *, LibraryCount> m_label1{};
    QPushButton *m_command1 = nullptr;
    QPushButton *m_command2 = nullptr;
};

} // namespace miharico
