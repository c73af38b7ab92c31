#ifndef SERIES_CLASS_H
#define SERIES_CLASS_H

#include "APP/GUI_Lib/Kit_Series.h"
#include <QColor>
#include <QPen>
#include <QPointF>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QLineSeries>

// A line series; point markers stay hidden until _set_points_visible(true).
class SeriesClass : public KitSeries<QtCharts::QLineSeries> {
    Q_OBJECT
public:
    explicit SeriesClass(const QColor &color = QColor(0, 73, 134, 255));

    void _set_points_visible(bool visible);
    void _set_pen(const QPen &pen);
};

#endif // SERIES_CLASS_H
