/*
 * Sets up a scatter series' colour, marker size and label font, and turns point labels on.
 * _replace puts in every point with one call instead of a clear and many appends.
 */
#include "APP/GUI_Lib/ScatterSeries_Class.h"

ScatterSeriesClass::ScatterSeriesClass(const QColor &color, qreal marker_size,
                                       const QFont &label_font) {
    _set_color(color);
    _set_marker_size(marker_size);
    _set_points_label_font(label_font);
    _set_point_label_visible(true);
}

void ScatterSeriesClass::_set_marker_size(qreal size) {
    setMarkerSize(size);
}

void ScatterSeriesClass::_set_point_label_visible(bool visible) {
    setPointLabelsVisible(visible);
}

void ScatterSeriesClass::_set_points_label_font(const QFont &font) {
    setPointLabelsFont(font);
}

void ScatterSeriesClass::_set_point_label_format(const QString &format) {
    setPointLabelsFormat(format);
}

void ScatterSeriesClass::_replace(const QVector<QPointF> &points) {
    replace(points);
}
