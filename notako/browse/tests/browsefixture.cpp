#include "browsefixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/browse/registerforms.h"
#include "notako/core/connection.h"
#include "notako/shell/processvalues.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

BrowseFixture::BrowseFixture() {
    Browse::registerForms();
}

void BrowseFixture::seedAlbums(const QList<QStringList> &albums) const {
    for (const QStringList &album : albums) {
        QStringList values;
        for (int i = 0; i < 4; ++i) {
            // An entry past the end of a short list reads as empty, so an album given as {}
            // becomes a row of four NULLs. Quotes are doubled for SQL: Don't Stop is written as
            // 'Don''t Stop'.
            const QString value = album.value(i);
            values << (value.isEmpty() ? u"NULL"_s
                                       : u'\'' + QString(value).replace(u'\'', u"''"_s) + u'\'');
        }
        dir->exec(u"INSERT INTO 音楽コレクション (タイトル, ｱｰﾃｨｽﾄﾒｲ, アーティスト名, ジャンル) "
                  "VALUES (%1)"_s.arg(values.join(u',')));
    }
}

void BrowseFixture::seedTracks(qint64 album, const QStringList &titles) const {
    for (int i = 0; i < titles.size(); ++i)
        dir->exec(
            u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (%1, '%2', '%3')"_s.arg(album)
                .arg(i + 1)
                .arg(QString(titles.at(i)).replace(u'\'', u"''"_s)));
}

Db::BoundGrid *BrowseFixture::grid(const QString &form, const QString &name) const {
    return child<Db::BoundGrid>(form, name);
}

QString BrowseFixture::gridColumn(const QString &form, const QString &name, int column) const {
    QAbstractItemModel *model = grid(form, name)->model();
    // A model may load its rows in batches; until nothing is left to fetch, rowCount() can fall
    // short of the full list.
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, column).data().toString();
    return values.join(u'|');
}

void BrowseFixture::clickCell(const QString &form, const QString &name, int row, int column) const {
    Db::BoundGrid *g = grid(form, name);
    const QModelIndex index = g->model()->index(row, column);
    // A row outside the visible part has no spot in the viewport to click, so it is scrolled into
    // view first.
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
}

void BrowseFixture::clickHeading(const QString &form, const QString &name, int column) const {
    QHeaderView *header = grid(form, name)->horizontalHeader();
    // Aims at the middle of the heading, away from its edges, where a press could start a resize
    // instead of a click.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void BrowseFixture::typeCombo(const QString &form, const QString &name, const QString &text) const {
    type(child<QWidget>(form, name), text);
}

UnloadRecorder::UnloadRecorder() {
    for (const QString &name : FormManager::instance().loadedNames())
        FormManager::instance().form(name)->installEventFilter(this);
}

bool UnloadRecorder::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Hide)
        order << watched->objectName() + u':' + ProcessValues::SelectedAlbumId.toText();
    // The event goes on to the form, so recording does not change how it closes.
    return false;
}

HandOverNote::HandOverNote()
    : Form(u"CD_CICYO"_s) {}

void HandOverNote::loadHandler() {
    received =
        u"%1|%2|%3"_s.arg(ProcessValues::SelectedAlbumId.toText(),
                          ProcessValues::SelectedAlbumTitle, ProcessValues::SelectedArtistName);
}

ShortLockWaits::ShortLockWaits() {
    Db::Connection::setBusyTimeout(50);
}

ShortLockWaits::~ShortLockWaits() {
    Db::Connection::setBusyTimeout(3000);
}
