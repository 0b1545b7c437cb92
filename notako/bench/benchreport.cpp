/*
 * Turns collected run times into Markdown. A scale's rows keep the raw times; medians, ratios and
 * verdicts are worked out only when markdown() renders them, in one table per scale and, from two
 * scales on, a growth table that compares the scales row by row. That comparison goes by row
 * position, so the scales must receive their rows in the same order. A negative figure means that
 * there is no result, and it is printed as a dash.
 */
#include "benchreport.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The "missed" text in scaleTable() spells out this limit, so the two must change together.
constexpr double PeakTargetMiB = 64;

// Two decimals below 10 ms and one from there on: 7.256 becomes 7.26 and 48.31 becomes 48.3.
QString milliseconds(double ms) {
    return ms < 0 ? u"—"_s : QString::number(ms, 'f', ms < 10 ? 2 : 1);
}

// Start-up rows are judged by the ratio alone, actions by both limits, and a value exactly on a
// limit still meets it. An action of 120 ms against a baseline of 30 ms has ratio 4 and misses
// both.
QString verdict(Target target, double ms, double ratio) {
    if (ms < 0 || target == Target::Reference)
        return u"—"_s;
    if (target == Target::Startup)
        return ratio <= 2 ? u"met"_s : u"**missed** (> 2×)"_s;
    QStringList misses;
    if (ms > 100)
        misses << u"> 100 ms"_s;
    if (ratio > 3)
        misses << u"> 3×"_s;
    return misses.isEmpty() ? u"met"_s : u"**missed** (%1)"_s.arg(misses.join(u", "_s));
}

QString mebibytes(qint64 kib) {
    return QString::number(kib / 1024.0, 'f', 1);
}

QString albumsText(int albums) {
    return QLocale(QLocale::English).toString(albums);
}

} // namespace

// The row's own peak memory is not passed in; runScale() sets it on the last row right after this
// call.
void ScaleResult::add(const QString &name, const QList<double> &times,
                      const QList<double> &baseline, const QString &baselineText, Target target,
                      const QString &note) {
    rows << BenchRow{name, times, baseline, baselineText, target, note};
}

// The two zeros are the peak figures, filled in later. Use the returned reference only until the
// next addScale(), since it points into m_scales.
ScaleResult &BenchReport::addScale(int albums, qint64 bytes) {
    m_scales.push_back(ScaleResult{albums, bytes, 0, 0, {}});
    return m_scales.back();
}

// Takes a copy, so sorting leaves the stored run order alone. Failed runs are dropped first: 4, 1,
// -1, 3, 2 leaves four values, and the two middle ones give 2.5.
double BenchReport::median(QList<double> values) {
    values.removeIf([](double v) { return v < 0; });
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

QString BenchReport::scaleTable(const ScaleResult &scale) const {
    QString out =
        u"### %1 albums (%2 MB)\n\n"_s.arg(albumsText(scale.albums)).arg(scale.bytes / 1000000);
    out += u"| action | median ms | baseline ms | ratio | target | the baseline runs | peak MiB |\n"
           u"|---|---:|---:|---:|---|---|---:|\n"_s;
    for (const BenchRow &row : scale.rows) {
        const double ms = median(row.times);
        const double base = median(row.baseline);
        // Without a usable baseline the ratio stays 0, which avoids a division by zero and exceeds
        // no limit in verdict().
        const double ratio = base > 0 ? ms / base : 0;
        const QString ratioText = base > 0 ? QString::number(ratio, 'f', 1) + u'×' : u"—"_s;
        QString name = row.name;
        if (!row.note.isEmpty())
            name += u" ("_s + row.note + u')';
        out += u"| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n"_s.arg(
            name, milliseconds(ms), milliseconds(base), ratioText, verdict(row.target, ms, ratio),
            row.baselineText, row.peakKiB > 0 ? mebibytes(row.peakKiB) : QString());
    }
    // The verdict uses the unrounded value: 63.97 MiB prints as 64.0 and still meets the target.
    const double peakMiB = scale.peakKiB / 1024.0;
    out += u"| peak resident memory at the main menu | %1 MiB | | | — | | |\n"_s.arg(
        mebibytes(scale.startupPeakKiB));
    out += u"| peak resident memory of the forms session | %1 MiB | | | %2 | | |\n\n"_s.arg(
        mebibytes(scale.peakKiB), peakMiB < PeakTargetMiB ? u"met"_s : u"**missed** (≥ 64 MiB)"_s);
    return out;
}

QString BenchReport::growthTable() const {
    QString out = u"### Growth (median ms; peak memory in MiB)\n\n| action |"_s;
    QString rule = u"|---|"_s;
    for (const ScaleResult &scale : m_scales) {
        out += u" %1 |"_s.arg(albumsText(scale.albums));
        rule += u"---:|"_s;
    }
    out += u'\n' + rule + u'\n';
    // Needs at least one scale; markdown() calls this only when there are two or more. The first
    // scale decides which rows appear.
    const ScaleResult &first = m_scales.front();
    for (qsizetype i = 0; i < first.rows.size(); ++i) {
        out += u"| "_s + first.rows.at(i).name + u" |"_s;
        // value() gives an empty row where a scale has fewer rows than the first, and its median
        // shows as a dash.
        for (const ScaleResult &scale : m_scales)
            out += u' ' + milliseconds(median(scale.rows.value(i).times)) + u" |"_s;
        out += u'\n';
    }
    out += u"| peak resident memory |"_s;
    for (const ScaleResult &scale : m_scales)
        out += u' ' + mebibytes(scale.peakKiB) + u" |"_s;
    return out + u"\n\n"_s;
}

QString BenchReport::markdown() const {
    QString out = u"Medians of %1 runs.\n\n"_s.arg(m_runs);
    for (const ScaleResult &scale : m_scales)
        out += scaleTable(scale);
    if (m_scales.size() > 1)
        out += growthTable();
    return out;
}
