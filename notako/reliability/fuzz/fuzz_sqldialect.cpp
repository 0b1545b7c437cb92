// The SQL translation and the record-source checks on any text: no crash, no
// hang, and the results mean what their callers take them to mean.
#include "fuzzinput.h"

#include "notako/core/jetsql.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString statement = fuzzText(data, size);

    const QString translated = Db::toSqliteDialect(statement);
    static const QRegularExpression top(u"^\\s*SELECT\\s+(DISTINCT\\s+)?TOP\\s+\\d+\\s"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    if (!top.match(statement).hasMatch()) {
        FUZZ_ASSERT(translated == statement); // only TOP n is translated
    } else {
        FUZZ_ASSERT(translated.contains(u" LIMIT "_s));
        FUZZ_ASSERT(translated.size() <= statement.size() + 7);
    }

    const int from = Db::topLevelFrom(statement);
    FUZZ_ASSERT(from >= -1 && from < statement.size());
    if (from >= 0) {
        FUZZ_ASSERT(statement.mid(from, 4).compare(u"FROM"_s, Qt::CaseInsensitive) == 0);
        FUZZ_ASSERT(from == 0 || !statement.at(from - 1).isLetterOrNumber());
    }

    (void)Db::isDistinctOrGrouped(statement);
    (void)Db::isTableName(statement);
    return 0;
}
