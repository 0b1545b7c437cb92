#pragma once

#include <QDateTime>
#include <QList>

// Which generations are kept: the newest of each of the last 7 days, of the
// last 5 weeks (weeks from Monday) and of the last 12 months, counted back
// from `now` in calendar terms, and always the newest 3.
namespace Backup::KeepRule {

inline constexpr int Days = 7;
inline constexpr int Weeks = 5;
inline constexpr int Months = 12;
inline constexpr int Newest = 3;

// For each of `taken` (local times, in any order), whether it is kept.
QList<bool> survivors(const QList<QDateTime> &taken, const QDateTime &now);

} // namespace Backup::KeepRule
