// What every window shows of its grids: each designed heading whole, in the
// cells' face.
#include "formsfixture.h"

#include "notako/boundwidgets/boundgrid.h"

#include <QHeaderView>
#include <QStyle>

using namespace Qt::StringLiterals;

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_f = std::make_unique<FormsFixture>(); }
    void cleanup() { m_f.reset(); }

    // The rows come from the fixture; headingsFitTheirColumns reads their form column.
    void headingsFitTheirColumns_data() { FormsFixture::addFormRows(); }

    void headingsFitTheirColumns() {
        QFETCH(QString, form);
        Form *window = m_f->open(form);
        if (form == u"CD_RUNKI"_s)
            m_f->click(form, u"Command7"_s); // the best-1000 list
        for (Db::BoundGrid *grid : window->findChildren<Db::BoundGrid *>()) {
            if (!grid->isVisible())
                continue;
            QHeaderView *header = grid->horizontalHeader();
            // The viewport paints the headings.
            const QFont font = header->viewport()->font();
            // QFontInfo gives the family really used after font matching, so two different
            // requests that resolve to one face count as equal.
            QCOMPARE(QFontInfo(font).family(), QFontInfo(grid->font()).family());
            QVERIFY(font.pointSizeF() >= 6.0);
            // The style keeps this margin on both sides of a heading: a section 100 pixels wide
            // with a margin of 4 leaves 92 for the text.
            const int margin =
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QFontMetrics metrics(font);
            for (int c = 0; c < header->count(); ++c) {
                const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
                // elidedText returns the caption unchanged when it fits and a shortened one with
                // an ellipsis when it does not, so equality means the heading shows whole.
                QCOMPARE(metrics.elidedText(caption, Qt::ElideRight,
                                            header->sectionSize(c) - 2 * margin),
                         caption);
            }
        }
    }

private:
    std::unique_ptr<FormsFixture> m_f;
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
