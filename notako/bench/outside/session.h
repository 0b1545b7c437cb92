#pragma once

#include "xwatch.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// One user's session with NOTAKO, driven from outside on a real X server: the
// start, a walk through the main forms with the mouse and keyboard, the end.
// Each step's time runs from the input that asks for it (the release of the
// key or button) to the next paint that shows its answer.
class Session {
public:
    using Figures = QMap<QString, double>; // step -> milliseconds (or MiB for memory)

    Session(XWatch &x, QString notako)
        : m_x(x)
        , m_notako(std::move(notako)) {}

    // Runs every step; false with error() when a window did not come.
    bool run(Figures &figures);
    QString error() const { return m_error; }

    // The step names in the order run() takes them, for the report.
    static QStringList steps();

private:
    bool start(Figures &figures);
    bool albumForm(Figures &figures);
    bool browser(Figures &figures);
    bool songSearch(Figures &figures);
    bool ranking(Figures &figures);
    bool finish(Figures &figures);

    bool openFromMenu(const QString &title, const QString &step, Figures &figures);
    bool clickAndTime(const QString &title, int leftTwips, int topTwips, const QString &step,
                      Figures &figures);
    bool keyAndTime(const char *key, bool control, const QString &step, Figures &figures);
    bool closeByButton(const QString &title, int leftTwips, int topTwips, const QString &step,
                       Figures &figures);
    std::optional<XWatch::Clock> pressAndRelease(const QString &title, int leftTwips, int topTwips);
    bool record(const QString &step, std::optional<XWatch::Clock> begin,
                std::optional<XWatch::Clock> end, const QString &failure, Figures &figures);
    bool fail(const QString &what);
    void settle();

    XWatch &m_x;
    QString m_notako;
    pid_t m_pid = 0;
    QString m_error;
};

// Spawns a program with no arguments; its pid, or 0.
pid_t spawnProgram(const QString &path, const QStringList &arguments = {});
