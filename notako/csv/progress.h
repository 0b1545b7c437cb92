#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace CsvTool {

// A line on the terminal that says how far a long step has come, rewritten in
// place. Silent when the output is not a terminal, and for the first second,
// so quick runs and scripts see nothing of it.
class Progress {
public:
    // `terminal` null: never shows anything.
    explicit Progress(std::FILE *terminal);
    ~Progress();
    // Cheap enough to call for every few thousand rows. A step that starts
    // says so at once (`startsStep`); counts are shown ten times a second.
    void show(const QString &text, bool startsStep = false);
    // Clears the line, if one was shown.
    void clear();

    // The terminal, if `stream` is one.
    static std::FILE *terminalOrNull(std::FILE *stream);

private:
    std::FILE *m_terminal;
    QElapsedTimer m_sinceStart;
    qint64 m_lastShownMs = -1;
    bool m_shown = false;
};

} // namespace CsvTool
