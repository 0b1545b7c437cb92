#pragma once

#include <QFont>
#include <QString>

// The designed fonts ("ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ Ｐ明朝") mapped to the
// Japanese fonts installed here.
namespace Fonts {

void installSubstitutions();
QFont font(const QString &family, qreal pointSize, bool bold = false);

} // namespace Fonts
