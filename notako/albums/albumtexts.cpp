/*
 * Builds the message texts of the album forms, adding the database's own reason to the fixed
 * wording.
 */
#include "albumtexts.h"

using namespace Qt::StringLiterals;

namespace {
QString withReason(const QString &text, const Db::Status &why) {
    // A success status, the default argument, lands here, so the fixed text comes back without a
    // trailing line break.
    if (why.ok() || why.message().isEmpty() || why.kind() == Db::Status::Kind::NoCurrentRow)
        return text;
    return text + u"\r\n"_s + why.message();
}
} // namespace

QString AlbumTexts::saveFailed(const Db::Status &why) {
    return withReason(u"前の「▼」入力が正常に出来なかったので\r\nもう一度やり直して下さい。\r\n"
                      u"何かデータを入力するか取消すか一度終了して下さい。"_s,
                      why);
}

QString AlbumTexts::addFailed(const Db::Status &why) {
    return withReason(u"正常に追加出来なかったので\r\nもう一度やり直して下さい。"_s, why);
}

QString AlbumTexts::notLoaded(const Db::Status &why) {
    return u"データを読み込めませんでした。\r\n"_s + why.message() +
           u"\r\nこの画面を閉じてから、もう一度開いて下さい。"_s;
}

QString AlbumTexts::placeholder() {
    return u"---"_s;
}
