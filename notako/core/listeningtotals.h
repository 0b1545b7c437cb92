#pragma once

#include "notako/core/status.h"

#include <QtGlobal>

namespace Db {
class Connection;
}

// The listening totals of one album in 視聴合計, derived from its listenings in
// 視聴日. After an upkeep, for that album only:
// - every listening with a date carries its date's period key (a listening
//   without a date keeps the key it has);
// - one period row per key holds the number of the album's listenings with
//   that key; period rows of keys that no listening has any more are removed;
// - one overall row (総合) holds the sum of the period rows, and is removed
//   when the album has no period left.
// Each runs in one transaction: on a failure nothing of it is kept. Other
// albums are never touched. An album number of 0 or less changes nothing.
namespace Listening {

// What the listening-date register runs when it closes.
Db::Status UpdateListeningTotals(Db::Connection &connection, qint64 album);
// The same from the keys as they are stored, without restamping the listenings.
Db::Status RecountListeningTotals(Db::Connection &connection, qint64 album);

} // namespace Listening
