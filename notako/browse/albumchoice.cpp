/*
 * Turns search criteria into a bound SQL condition, and passes an album number from one data
 * source to the next. showChosenAlbum copies the choice from a list row into the chosen-album
 * source; openForChosenAlbum reads it back from there and stores it in SelectedAlbumId. No state
 * is kept here: the data sources and SelectedAlbumId hold it.
 */
#include "albumchoice.h"

#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"

using namespace Qt::StringLiterals;

AlbumChoice::Filter AlbumChoice::buildFilter(const QList<Criterion> &criteria) {
    Filter filter;
    QStringList conditions;
    for (const Criterion &criterion : criteria) {
        // An empty criterion adds neither condition nor parameter, so question marks and
        // parameters stay paired by position. An empty タイトル and a ジャンル of "Jazz" give "ジャンル = ?"
        // with one parameter.
        if (criterion.text.isEmpty())
            continue;
        conditions << criterion.column + u" = ?"_s;
        filter.parameters << criterion.text;
    }
    filter.condition = conditions.join(u" AND "_s);
    return filter;
}

QString AlbumChoice::albumLookupStatement(const QString &column) {
    return u"SELECT DISTINCT 音楽コレクション.%1 FROM 音楽コレクション WHERE 0 <= アルバムID "_s
        .arg(column);
}

std::optional<qint64> AlbumChoice::albumIdOf(const Db::DataSource &source) {
    const Db::Result<QVariant> value = source.value(0);
    bool ok = false;
    // ok stays false after a failed read or a value that is no integer, so a returned 0 really
    // came from the field.
    const qint64 id = value ? value.value().toLongLong(&ok) : 0;
    if (!ok)
        return std::nullopt;
    return id;
}

void AlbumChoice::showChosenAlbum(const Db::DataSource &list, Db::DataSource &chosen) {
    const std::optional<qint64> id = albumIdOf(list);
    if (!id)
        return;
    chosen.setParameters({});
    chosen.setRecordSource(u"SELECT * FROM 音楽コレクション WHERE アルバムID = "_s +
                           Db::sqlNumber(*id));
    (void)chosen.refresh();
}

bool AlbumChoice::openForChosenAlbum(const Db::DataSource &chosen, const QString &form) {
    const std::optional<qint64> id = albumIdOf(chosen);
    if (!id)
        return false;
    // Stored before the form is shown, since forms such as CD_PRINT query by it in their load
    // handler.
    ProcessValues::SelectedAlbumId = *id;
    FormManager::instance().show(form);
    return true;
}

QStringList AlbumChoice::albumForms() {
    return {u"CD_KYOKU"_s, u"CD_WRITE"_s, u"CD_PRDAY"_s,
            u"CD_PRKYO"_s, u"CD_PRINT"_s, u"CD_CICYO"_s};
}

void AlbumChoice::unloadForms(const QStringList &forms) {
    FormManager &manager = FormManager::instance();
    for (const QString &name : forms)
        manager.unload(name);
}

bool AlbumChoice::refreshList(Db::DataSource &list, const QString &failed) {
    const Db::Status status = list.refresh();
    if (!status)
        MessageBox::show(failed + u"\r\n"_s + status.message(), MessageBox::ExclamationOk);
    return status.ok();
}
