#ifndef SERIES_CLASS_H
#define SERIES_CLASS_H

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QLineSeries>

// A line series; point markers stay hidden until _set_points_visible(true).
class SeriesClass : public QtCharts::QLineSeries {
    Q_OBJECT
public:
    explicit SeriesClass(const QColor &color = QColor(0, 73, 134, 255));

    void _set_color(const QColor &color);
    void _set_points_visible(bool visible);
    void _set_pen(const QPen &pen);
    int _get_count() const;
    bool _attach_axis(QtCharts::QAbstractAxis *axis);
    void _clear();
    void _append(const QPointF &point);
    void _remove_points(int index, int count);
};

#endif // SERIES_CLASS_H
