/*
 * Marks the dates to keep in a list of flags parallel to `taken`: one sort gives the order newest
 * first, and the passes for the newest few, days, weeks and months only add marks, so their picks
 * may overlap.
 */
#include "keeprule.h"

#include <algorithm>
#include <numeric>

namespace Backup {

QList<bool> KeepRule::survivors(const QList<QDateTime> &taken, const QDateTime &now) {
    QList<int> newestFirst(taken.size());
    std::iota(newestFirst.begin(), newestFirst.end(), 0);
    // Sorts positions, not dates, so the flags still line up with `taken`; of two equal times the
    // earlier in the list wins.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [&](int a, int b) { return taken.at(a) > taken.at(b); });
    QList<bool> kept(taken.size(), false);
    for (int i = 0; i < std::min<qsizetype>(Newest, newestFirst.size()); ++i)
        kept[newestFirst.at(i)] = true;

    // Keeps the newest generation whose date falls in [first, last].
    const auto keepNewestIn = [&](const QDate &first, const QDate &last) {
        for (int index : newestFirst) {
            const QDate date = taken.at(index).date();
            if (date >= first && date <= last) {
                kept[index] = true;
                return;
            }
        }
    };
    const QDate today = now.date();
    for (int day = 0; day < Days; ++day)
        keepNewestIn(today.addDays(-day), today.addDays(-day));
    // dayOfWeek() is 1 for Monday, so a Wednesday (3) goes back two days.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (int week = 0; week < Weeks; ++week)
        keepNewestIn(monday.addDays(-7 * week), monday.addDays(-7 * week + 6));
    // Counting from the 1st keeps addMonths() exact; from a 31st it would be cut to the end of
    // shorter months.
    const QDate firstOfMonth(today.year(), today.month(), 1);
    for (int month = 0; month < Months; ++month) {
        const QDate first = firstOfMonth.addMonths(-month);
        keepNewestIn(first, first.addMonths(1).addDays(-1));
    }
    return kept;
}

} // namespace Backup
