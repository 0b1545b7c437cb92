/*
 * Maps the designed Japanese font families to installed ones and builds fonts by the designed
 * names. The substitutions are application-wide, so font() can keep asking for the original
 * family.
 */
#include "fonts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

void Fonts::installSubstitutions() {
    // The IPA fonts first, then other Japanese fonts a machine may have.
    QFont::insertSubstitutions(u"ＭＳ Ｐゴシック"_s,
                               QStringList() << u"IPAPGothic"_s << u"Noto Sans CJK JP"_s);
    QFont::insertSubstitutions(u"ＭＳ ゴシック"_s,
                               QStringList() << u"IPAGothic"_s << u"Noto Sans Mono CJK JP"_s);
    QFont::insertSubstitutions(u"ＭＳ Ｐ明朝"_s, QStringList()
                                                     << u"IPAPMincho"_s << u"Noto Serif CJK JP"_s);
}

QFont Fonts::font(const QString &family, qreal pointSize, bool bold) {
    QFont result(family);
    // Takes a fraction, such as the 10.2 points of the version dialog.
    result.setPointSizeF(pointSize);
    result.setBold(bold);
    return result;
}

QFont Fonts::standard() {
    return font(u"ＭＳ Ｐゴシック"_s, 9);
}
