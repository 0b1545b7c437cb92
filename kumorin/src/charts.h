#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace kumorin {

// Charts drawn by QtCharts straight into the report's painter: on paper and
// in the PDF they are lines, shapes and text, not pictures.
struct ChartData {
    QString title;
    QStringList categories;
    QList<qreal> values;
};

void paintBarChart(QPainter &painter, const QRectF &target, const ChartData &data,
                   const QColor &color);
void paintPieChart(QPainter &painter, const QRectF &target, const ChartData &data);

} // namespace kumorin
