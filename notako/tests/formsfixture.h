#pragma once

#include "notako/albums/tests/albumfixture.h"

#include <QStringList>

// Every form of NOTAKO registered, over a small collection: three albums,
// each with three tracks and three listening dates, and totals for one period.
struct FormsFixture : AlbumFixture {
    FormsFixture();

    // Every window of NOTAKO; as the rows of a test's data, in a column "form".
    static QStringList formNames();
    static void addFormRows();
    // Shows a form as the user reaches it (the forms it needs open first),
    // with album 1 handed over as the browser does.
    Form *open(const QString &form);
};
