-- The NOTAKO collection database. Columns stand in the order the forms read
-- and write them by position; every column but the numbered keys may be empty.
-- AUTOINCREMENT keeps a deleted album's number from ever coming back: its
-- tracks, listening dates and totals stay behind and must not attach to a new
-- album. Open-typed columns are TEXT, so whatever the user types is kept.

CREATE TABLE 音楽コレクション (
    アルバムID      INTEGER PRIMARY KEY AUTOINCREMENT,
    タイトル        TEXT,
    ｱｰﾃｨｽﾄﾒｲ        TEXT,
    アーティスト名  TEXT,
    ジャンル        TEXT,
    レーベル        TEXT,
    リリース日      TEXT,
    収録メディア    TEXT,
    収録曲数        TEXT,
    購入日          TEXT,
    購入価格        TEXT,
    備考            TEXT
);

CREATE TABLE 収録曲 (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    アルバムID  INTEGER,
    曲順        TEXT,
    収録曲      TEXT,
    コメント    TEXT
);

-- 日付 holds an ISO date text (YYYY-MM-DD), so ordering by it is chronological.
CREATE TABLE 視聴日 (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    日付        TEXT,
    アルバムID  INTEGER,
    日付ID      TEXT,
    メモ        TEXT
);

CREATE TABLE 視聴合計 (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    アルバムID  INTEGER,
    日付ID      TEXT,
    合計        INTEGER
);

-- Searches, lookup lists and column sorts of the album list.
CREATE INDEX 音楽コレクション_タイトル ON 音楽コレクション (タイトル);
CREATE INDEX 音楽コレクション_ｱｰﾃｨｽﾄﾒｲ ON 音楽コレクション (ｱｰﾃｨｽﾄﾒｲ);
CREATE INDEX 音楽コレクション_アーティスト名 ON 音楽コレクション (アーティスト名);
CREATE INDEX 音楽コレクション_ジャンル ON 音楽コレクション (ジャンル);
CREATE INDEX 音楽コレクション_レーベル ON 音楽コレクション (レーベル);
CREATE INDEX 音楽コレクション_収録メディア ON 音楽コレクション (収録メディア);

-- The tracks of one album; the song-title search and its join.
CREATE INDEX 収録曲_アルバムID ON 収録曲 (アルバムID, 曲順);
CREATE INDEX 収録曲_収録曲 ON 収録曲 (収録曲, アルバムID);

-- One album's listening dates in date order, holding what the totals upkeep
-- reads of each (its date and period key), so the upkeep reads the index
-- alone; the count per album and period.
CREATE INDEX 視聴日_アルバムID_日付_日付ID ON 視聴日 (アルバムID, 日付, 日付ID);
CREATE INDEX 視聴日_アルバムID_日付ID ON 視聴日 (アルバムID, 日付ID);

-- The totals upkeep finds a row by album and period; the ranking reads a
-- period's rows by total, highest first, equal totals in album order.
CREATE INDEX 視聴合計_アルバムID_日付ID ON 視聴合計 (アルバムID, 日付ID);
CREATE INDEX 視聴合計_日付ID_合計 ON 視聴合計 (日付ID, 合計 DESC, アルバムID);
