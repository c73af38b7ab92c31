/*
 * Sets a line series' colour; the other setters each forward to one QLineSeries call.
 */
#include "APP/GUI_Lib/Series_Class.h"

SeriesClass::SeriesClass(const QColor &color) {
    _set_color(color);
}

void SeriesClass::_set_points_visible(bool visible) {
    setPointsVisible(visible);
}

void SeriesClass::_set_pen(const QPen &pen) {
    setPen(pen);
}
