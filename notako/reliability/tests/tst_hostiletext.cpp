// Hostile text in every text box, lookup combo and grid cell of the album
// forms: long values, characters outside the basic plane, quotes and SQL
// metacharacters, full-width and half-width forms, combining marks, blanks
// around. Each is stored exactly, shown again exactly, and found by an exact,
// parameterized search.
#include "hostiletexts.h"

#include "notako/albums/tests/albumfixture.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/reliability/formdriving.h"
#include "notako/testkit/datasources.h"

#include <QApplication>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {
const QString Write = u"CD_WRITE"_s;
const QString Tracks = u"CD_KYOKU"_s;

// The album form's controls and the columns they are bound to.
const QList<QPair<QString, QString>> AlbumControls = {
    {u"Text1"_s, u"タイトル"_s},
    {u"DBCombo1"_s, u"ｱｰﾃｨｽﾄﾒｲ"_s},
    {u"DBCombo2"_s, u"アーティスト名"_s},
    {u"DBCombo3"_s, u"ジャンル"_s},
    {u"DBCombo4"_s, u"レーベル"_s},
    {u"Text2"_s, u"リリース日"_s},
    {u"DBCombo5"_s, u"収録メディア"_s},
    {u"Text3"_s, u"収録曲数"_s},
    {u"Text4"_s, u"購入日"_s},
    {u"Text5"_s, u"購入価格"_s},
    {u"Text6"_s, u"備考"_s},
};
const QStringList TrackColumns = {u"曲順"_s, u"収録曲"_s, u"コメント"_s};

QString shownText(QWidget *control) {
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        return plain->toPlainText();
    return qobject_cast<QLineEdit *>(control)->text();
}

// Rows whose column holds exactly the value, found as a search finds them:
// the value is a parameter of the statement, never part of its text.
int found(const TestAppDir &dir, const QString &table, const QString &column,
          const QString &value) {
    auto source = openSource(dir, u"SELECT * FROM %1 WHERE %2 = ?"_s.arg(table, column), {value});
    source->fetchAll();
    return source->rowCount();
}
} // namespace

class HostileTextTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<AlbumFixture>(); }
    void cleanup() { m_f.reset(); }

    void albumControls_data() { addHostileTextRows(); }
    void albumControls();
    void trackCells_data() { addHostileTextRows(); }
    void trackCells();

private:
    std::unique_ptr<AlbumFixture> m_f;
};

void HostileTextTest::albumControls() {
    QFETCH(QString, value);
    m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('前')"_s);
    m_f->show(Write);
    for (const auto &[control, column] : AlbumControls)
        FormDriving::replaceText(m_f->child<QWidget>(Write, control), value);
    m_f->click(Write, u"SSCommand8"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
    for (const auto &[control, column] : AlbumControls) {
        QCOMPARE(m_f->dir->scalar(u"SELECT %1 FROM 音楽コレクション"_s.arg(column)), value);
        QCOMPARE(found(*m_f->dir, u"音楽コレクション"_s, column, value), 1);
    }
    // The lookup lists offer it as it is.
    for (const QString &combo : {u"DBCombo1"_s, u"DBCombo5"_s}) {
        auto *lookup = m_f->child<Db::LookupCombo>(Write, combo);
        lookup->lookupRefresh();
        QVERIFY(lookup->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0);
    }
    // Opened again, every control shows it exactly.
    m_f->click(Write, u"SSCommand7"_s);
    m_f->show(Write);
    for (const auto &[control, column] : AlbumControls)
        QCOMPARE(shownText(m_f->child<QWidget>(Write, control)), value);
}

void HostileTextTest::trackCells() {
    QFETCH(QString, value);
    m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('前')"_s);
    m_f->show(Write);
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(QApplication::activeWindow() == FormManager::instance().form(Tracks));
    FormDriving::typeNewRow(m_f->child<Db::BoundGrid>(Tracks, u"DBGrid1"_s), {value, value, value});
    m_f->click(Tracks, u"Command4"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
    for (const QString &column : TrackColumns) {
        QCOMPARE(m_f->dir->scalar(u"SELECT %1 FROM 収録曲 WHERE アルバムID = 1"_s.arg(column)),
                 value);
        QCOMPARE(found(*m_f->dir, u"収録曲"_s, column, value), 1);
    }
    m_f->click(Tracks, u"Command1"_s);
    m_f->activate(Write);
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(FormManager::instance().isLoaded(Tracks));
    QAbstractItemModel *model = m_f->child<Db::BoundGrid>(Tracks, u"DBGrid1"_s)->model();
    for (int column = 0; column < TrackColumns.size(); ++column)
        QCOMPARE(model->index(0, column).data().toString(), value);
}

QTEST_MAIN(HostileTextTest)
#include "tst_hostiletext.moc"
