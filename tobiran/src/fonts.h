#pragma once

#include <QFont>

namespace tobiran {

// Maps the designed font "ＭＳ ゴシック" to an installed Japanese font where it is missing.
void installFontSubstitutes();

// "ＭＳ ゴシック" at the given size.
QFont gothicFont(qreal pointSize, bool bold = false);

} // namespace tobiran
