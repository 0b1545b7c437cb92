#include "fonts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tobiran {

void installFontSubstitutes() {
    QFont::insertSubstitutions(u"ＭＳ ゴシック"_s,
                               {u"IPAGothic"_s, u"Noto Sans Mono CJK JP"_s, u"VL Gothic"_s});
}

QFont gothicFont(qreal pointSize, bool bold) {
    QFont font(u"ＭＳ ゴシック"_s);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace tobiran
