#pragma once

#include "notako/core/status.h"

#include <QList>
#include <QString>

// The totals upkeep of a closing register, for every album it changed, and
// the albums whose upkeep failed: they are remembered in a small text file
// beside the database ("ONBAKO.recount", one album number a line), and the
// next start, every later upkeep and the ranking when it opens recount them, so the
// totals come right again without the user having to know which album it was.
// The database keeps its four tables as they are for the other programs.
namespace Listening {

struct UpkeepOutcome {
    Db::Status status;      // the first failure, or success
    bool remembered = true; // the failed albums were written down for later
    QList<qint64> failed;   // albums whose totals are still behind their log
};

// Brings the totals of `albums` up to date, after those remembered from an
// earlier failure; remembers what fails and forgets what succeeds.
UpkeepOutcome UpdateTotalsOf(const QString &databasePath, const QList<qint64> &albums);

// The remembered albums only (the ranking opening, the next start).
UpkeepOutcome RecountRemembered(const QString &databasePath);

// The file that holds the remembered albums of a database.
QString rememberedPath(const QString &databasePath);

// "視聴合計を更新出来ませんでした。" with the cause and what follows, for style 48.
QString upkeepFailedMessage(const UpkeepOutcome &outcome);

} // namespace Listening
