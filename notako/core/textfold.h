#pragma once

#include <QString>

namespace Db {

// The form of a text that the narrowing lookup lists compare: two texts that a
// user would call the same spelling fold to the same key, and a typed text
// matches a stored one when its key is contained in the stored one's key.
//
// - NFKC: full- and half-width forms are one (ＢＬＵＥ = BLUE, ｻﾄｳ = サトウ,
//   ｶﾞ = ガ), as are compatibility forms (① = 1, ㈱ = (株)).
// - Hiragana are katakana (さとう = サトウ); the small kana stay small.
// - Letters are case-folded (Blue = blue = BLUE).
// - The long-vowel mark and the dashes and waves typed for it are one mark:
//   ー ｰ - ‐ ‑ ‒ – — ― − ﹣ － ~ ～ 〜 〰 all fold to ー, so "ﾌﾞﾙｰ", "ブルー" and
//   "bu-" style typing meet. They are kept, not dropped, so "ー" alone still
//   finds the titles that have one.
// - Middle dots (・ ･ · • ‧ ∙ ⋅) and blanks of every kind are dropped, so
//   "ｶｺ･ﾃﾞｸｶ", "カコ デクカ" and "カコデクカ" meet, as do "Blue Train" and "bluetrain".
//
// Changing any rule changes every stored key: raise textFoldVersion() with it.
QString foldText(const QString &text);
int textFoldVersion();

} // namespace Db
