#pragma once

#include "notako/albums/tests/albumfixture.h"

#include <QDate>

namespace Db {
class BoundGrid;
}

// The album fixture with the listening forms registered too, and the rows
// these tests read and write.
struct ListeningFixture : AlbumFixture {
    ListeningFixture();

    // An album of the collection; returns its number.
    qint64 addAlbum(const QString &title, const QString &artist = QString()) const;
    // A listening as stored: ISO date (or empty for none) and key (empty for none).
    void addListening(qint64 album, const QString &date, const QString &key) const;
    void addTotal(qint64 album, const QString &key, qint64 total) const;
    // "key:total|..." in key order; "date/key|..." in row order (<null> for none).
    QString totals(qint64 album) const;
    QString listenings(qint64 album) const;

    // Hands the album over as the browser does and opens the register.
    Form *openRegister(qint64 album, const QString &title = QString(),
                       const QString &artist = QString());
    // Types into the grid's current cell through its editor, then Return.
    static void typeIntoCurrentCell(Db::BoundGrid *grid, const QString &text);
    static void typeIntoCell(Db::BoundGrid *grid, int row, int column, const QString &text);

    // A control of a form stands at its designed place, given in twips.
    void verifyPlace(const QString &form, const QString &name, const QRect &twips) const;

    static QDate today() { return QDate::currentDate(); }
    // The period key of a year, as the register writes it.
    static QString keyOf(int year);
};
