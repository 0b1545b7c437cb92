#pragma once

#include <QList>
#include <QString>

#include <deque>

// The figures of the whole-program benchmark and their Markdown tables.
enum class Target {
    Startup,   // within 2x its baseline
    Action,    // within 100 ms and within 3x its baseline
    Reference, // no target: a figure to compare others with
};

struct BenchRow {
    QString name;
    QList<double> times;    // ms per run; negative: the run failed
    QList<double> baseline; // ms per run
    QString baselineText;
    Target target;
    QString note;
    qint64 peakKiB = 0; // the process's peak after the action, 0 where not known
};

struct ScaleResult {
    int albums = 0;
    qint64 bytes = 0;
    qint64 peakKiB = 0;
    qint64 startupPeakKiB = 0; // at the main menu, before any action
    QList<BenchRow> rows;
    void add(const QString &name, const QList<double> &times, const QList<double> &baseline,
             const QString &baselineText, Target target, const QString &note = QString());
};

class BenchReport {
public:
    explicit BenchReport(int runs)
        : m_runs(runs) {}
    ScaleResult &addScale(int albums, qint64 bytes);
    QString markdown() const;

    // The median of the runs that did not fail; negative when all failed.
    static double median(QList<double> values);

private:
    QString scaleTable(const ScaleResult &scale) const;
    QString growthTable() const;

    int m_runs;
    std::deque<ScaleResult> m_scales; // stable references while scales are added
};
