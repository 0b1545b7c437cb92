/*
 * Draws one status line on a terminal and wipes it again, using a carriage return and the escape
 * sequence that erases to the end of the line.
 */
#include "progress.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace CsvTool {

Progress::Progress(std::FILE *terminal)
    : m_terminal(terminal) {
    m_sinceStart.start();
}

Progress::~Progress() {
    clear();
}

std::FILE *Progress::terminalOrNull(std::FILE *stream) {
    return isatty(fileno(stream)) ? stream : nullptr;
}

void Progress::show(const QString &text, bool startsStep) {
    if (!m_terminal)
        return;
    const qint64 now = m_sinceStart.elapsed();
    // With counts at 1500, 1560 and 1600 ms the middle one is dropped, being 60 ms after the
    // first; a step that starts would pass at 1560 too.
    if (now < 1000 || (!startsStep && m_lastShownMs >= 0 && now - m_lastShownMs < 100))
        return;
    m_lastShownMs = now;
    m_shown = true;
    // Back to the start of the line, the text, and the rest of the old text erased.
    std::fprintf(m_terminal, "\r%s\x1b[K", text.toUtf8().constData());
    std::fflush(m_terminal);
}

void Progress::clear() {
    if (!m_shown)
        return;
    std::fputs("\r\x1b[K", m_terminal);
    std::fflush(m_terminal);
    m_shown = false;
}

} // namespace CsvTool
