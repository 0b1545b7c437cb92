#pragma once

#include <QFont>
#include <QString>

// The designed fonts ("ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ Ｐ明朝") mapped to the
// Japanese fonts installed here.
namespace Fonts {

void installSubstitutions();
QFont font(const QString &family, qreal pointSize, bool bold = false);
// The font of every control that names none: "ＭＳ Ｐゴシック" 9 point.
QFont standard();

} // namespace Fonts
