/*
 * Builds a chart for a single drawing, has it lay itself out in a temporary scene and renders that
 * scene into the caller's painter. newChart() gives the common look, the two public functions add
 * the data, and render() takes over the chart and destroys it when it returns. The order is fixed:
 * the chart has to be complete before render(), because layout and drawing both happen there. Data
 * without values never becomes a chart but goes to paintEmpty().
 */
#include "charts.h"

#include "pageformat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// A chart of the target's size in points, drawn with page fonts.
QChart *newChart(const QRectF &target, const QString &title) {
    // Has no owner until render() puts it into its scene, so each chart made here has to be passed
    // on to render().
    auto *chart = new QChart;
    // The chart is drawn once, right after it is built; an animation would be caught at its start.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundVisible(false);
    chart->setDropShadowEnabled(false);
    chart->setTitle(title);
    chart->setTitleFont(pageFont(11, true));
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // One scene unit is one point of the page, so the font sizes hold without scaling.
    chart->resize(target.size());
    return chart;
}

// Category labels turned upright under the plot area, one per bar.
void paintCrowdedLabels(QPainter &painter, const QRectF &target, const QRectF &plot,
                        const QStringList &labels) {
    painter.save();
    painter.setFont(pageFont(7));
    painter.setPen(QColor(0x30, 0x30, 0x30));
    // The width that belongs to one bar. The list must not be empty; render() calls this only when
    // it is not.
    const qreal step = plot.width() / labels.size();
    for (int i = 0; i < labels.size(); ++i) {
        painter.save();
        // The plot area is in the chart's coordinates, so the target's corner is added. With 24
        // labels over 240 points the step is 10, and the first label is centred at 5, the last at
        // 235.
        painter.translate(target.left() + plot.left() + (i + 0.5) * step,
                          target.top() + plot.bottom() + 3);
        painter.rotate(-90);
        // After the turn, negative x points down the page: the text box reaches from 3 to 27
        // points below the plot, and right alignment puts the end of each text next to the bars.
        painter.drawText(QRectF(-24, -step / 2, 24, step), Qt::AlignRight | Qt::AlignVCenter,
                         labels[i]);
        painter.restore();
    }
    painter.restore();
}

void render(QPainter &painter, const QRectF &target, QChart *chart,
            const QStringList &crowdedLabels = {}) {
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns and deletes it
    scene.setSceneRect(QRectF(QPointF(0, 0), target.size()));
    // Axes, labels and legend are placed by posted events of the chart: let
    // them run before the chart is drawn.
    QCoreApplication::sendPostedEvents();
    // Activating the layout can post new events, so they are sent a second time; otherwise axes
    // could be drawn at their old places.
    chart->layout()->activate();
    QCoreApplication::sendPostedEvents();
    painter.save();
    scene.render(&painter, target, scene.sceneRect());
    painter.restore();
    // Only now is the plot area final, and the scene still holds the chart it is read from.
    if (!crowdedLabels.isEmpty())
        paintCrowdedLabels(painter, target, chart->plotArea(), crowdedLabels);
}

// Where there is nothing to chart: the title and a remark, no empty axes.
void paintEmpty(QPainter &painter, const QRectF &target, const QString &title) {
    painter.save();
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.setFont(pageFont(11, true));
    painter.drawText(QRectF(target.left(), target.top(), target.width(), 20), Qt::AlignCenter,
                     title);
    painter.setFont(pageFont(9));
    painter.drawText(target, Qt::AlignCenter, u"データがありません。"_s);
    painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0.5));
    // Starts 24 points down, clear of the title's 20.
    painter.drawRect(target.adjusted(0, 24, 0, 0));
    painter.restore();
}
} // namespace

void paintBarChart(QPainter &painter, const QRectF &target, const ChartData &data,
                   const QColor &color) {
    // Also protects the search for the maximum below, which needs at least one value.
    if (data.values.isEmpty()) {
        paintEmpty(painter, target, data.title);
        return;
    }
    QChart *chart = newChart(target, data.title);
    chart->legend()->hide();
    auto *set = new QBarSet(data.title);
    set->setColor(color);
    set->setBorderColor(color.darker(130));
    set->append(data.values);
    auto *series = new QBarSeries;
    // From here on the series owns the set, and the chart will own the series and the axes;
    // nothing has to be deleted by hand.
    series->append(set);
    series->setBarWidth(0.8);
    chart->addSeries(series);

    auto *categories = new QBarCategoryAxis;
    categories->append(data.categories);
    categories->setLabelsFont(pageFont(8));
    // Too many to stand side by side: the axis would cut each to "...", so
    // they are drawn upright below the bars instead (see crowdedLabels).
    const bool crowded = data.categories.size() > 16;
    categories->setLabelsVisible(!crowded);
    categories->setGridLineVisible(false);
    // The axis must belong to the chart before the series can be attached to it; the same goes for
    // the value axis.
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    auto *values = new QValueAxis;
    // Starts at 0 so that the bars' lengths can be compared. The next step widens the range to
    // round ticks, for example from 37 to 40.
    values->setRange(0, *std::max_element(data.values.begin(), data.values.end()));
    values->applyNiceNumbers();
    values->setLabelFormat(u"%d"_s);
    values->setLabelsFont(pageFont(8));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // The chart's own layout knows nothing of the upright labels, so their room is reserved
    // through the bottom margin.
    if (crowded)
        chart->setMargins(QMargins(2, 2, 2, 26));
    render(painter, target, chart, crowded ? data.categories : QStringList());
}

void paintPieChart(QPainter &painter, const QRectF &target, const ChartData &data) {
    if (data.values.isEmpty()) {
        paintEmpty(painter, target, data.title);
        return;
    }
    QChart *chart = newChart(target, data.title);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(pageFont(8));
    auto *series = new QPieSeries;
    // Summed beforehand, as each share needs the whole. Values 3 and 1 give 75.0 and 25.0; shares
    // are rounded one by one, so three equal values show 33.3 each and add up to 99.9.
    qreal total = 0;
    for (qreal value : data.values)
        total += value;
    for (int i = 0; i < data.values.size(); ++i) {
        const QString share = QString::number(100.0 * data.values[i] / total, 'f', 1);
        // The slice's label is what the legend prints, so name, count and share are joined in it.
        QPieSlice *slice =
            series->append(data.categories[i] + u"　"_s + grouped(qint64(data.values[i])) +
                               u" 枚（"_s + share + u"%）"_s,
                           data.values[i]);
        slice->setBorderColor(Qt::white);
    }
    series->setPieSize(0.8);
    chart->addSeries(series);
    render(painter, target, chart);
}

} // namespace kumorin
