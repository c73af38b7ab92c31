#ifndef KIT_SERIES_H
#define KIT_SERIES_H

#include <QColor>
#include <QPointF>
#include <QtCharts/QAbstractAxis>

// The operations that the kit's line and scatter series share, each forwarding to one Qt call.
template <typename Base> class KitSeries : public Base {
public:
    using Base::Base;

    void _set_color(const QColor &color) { this->setColor(color); }
    int _get_count() const { return this->count(); }
    bool _attach_axis(QtCharts::QAbstractAxis *axis) { return this->attachAxis(axis); }
    void _clear() { this->clear(); }
    void _append(const QPointF &point) { this->append(point); }
    void _remove_points(int index, int count) { this->removePoints(index, count); }
};

#endif // KIT_SERIES_H
