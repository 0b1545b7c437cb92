#include "albumtexts.h"

using namespace Qt::StringLiterals;

QString AlbumTexts::saveFailed() {
    return u"前の「▼」入力が正常に出来なかったので\r\nもう一度やり直して下さい。\r\n"
           u"何かデータを入力するか取消すか一度終了して下さい。"_s;
}

QString AlbumTexts::addFailed() {
    return u"正常に追加出来なかったので\r\nもう一度やり直して下さい。"_s;
}

QString AlbumTexts::placeholder() {
    return u"---"_s;
}
