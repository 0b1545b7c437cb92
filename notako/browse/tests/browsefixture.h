#pragma once

#include "notako/albums/tests/albumfixture.h"

#include <QStringList>

namespace Db {
class BoundGrid;
}

// The album fixture with the browse and search forms registered too, and the
// grid handling their tests share.
struct BrowseFixture : AlbumFixture {
    BrowseFixture();

    // Albums with title, artist name reading, artist name and genre ("" stays
    // empty); numbered 1, 2, ... in the order given.
    void seedAlbums(const QList<QStringList> &albums) const;
    void seedTracks(qint64 album, const QStringList &titles) const;

    Db::BoundGrid *grid(const QString &form, const QString &name) const;
    // Every row of a grid column, joined by "|", as shown.
    QString gridColumn(const QString &form, const QString &name, int column = 0) const;
    void clickCell(const QString &form, const QString &name, int row, int column = 1) const;
    void clickHeading(const QString &form, const QString &name, int column) const;
    // Replaces a combo's text as the user types it.
    void typeCombo(const QString &form, const QString &name, const QString &text) const;
};

// While it lives, locks wait only briefly, so a test of another program's
// lock does not wait the program's full busy timeout at each step.
struct ShortLockWaits {
    ShortLockWaits();
    ~ShortLockWaits();
};

// Records the hiding of every form loaded when it is made, in order, with the
// album handed over at that moment: "CD_PRINT:3".
class UnloadRecorder : public QObject {
public:
    UnloadRecorder();
    QStringList order;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Stands in the register's place in these tests: it notes the album handed
// over when it loads. The register itself is tested with its own forms.
class HandOverNote : public Form {
public:
    HandOverNote();
    static inline QString received;

protected:
    void loadHandler() override;
};
