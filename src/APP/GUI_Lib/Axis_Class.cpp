/*
 * Shows a numeric chart axis whose label format is chosen to match its gridline values. The
 * constructor applies each setting through the thin setters below. It then ties range and
 * tick-count changes to fit_label_format, which recomputes the format through the static
 * Label_Format. Because of that link, callers can change range or ticks in any order and the
 * labels follow.
 */
#include "APP/GUI_Lib/Axis_Class.h"

#include <algorithm>
#include <cmath>

AxisClass::AxisClass(const QString &title, const std::optional<QFont> &title_font,
                     const QFont &label_font, double min_val, double max_val,
                     const QColor &grid_color, const QColor &minor_grid_color,
                     int minor_tick_count) {
    // The title font is applied only together with a title, so a font passed alongside an empty
    // title is ignored.
    if (!title.isEmpty()) {
        _set_title(title);
        _set_title_font(title_font.value_or(QFont()));
    } else {
        setTitleVisible(false);
    }
    _set_label_font(label_font);
    _set_grid_line_color(grid_color);
    _set_minor_grid_line_color(minor_grid_color);
    _set_axis_range(min_val, max_val);
    _set_minor_tick_count(minor_tick_count);
    // A whole-number format would cut a gridline's value (2.6 shown as 2).
    connect(this, &QtCharts::QValueAxis::rangeChanged, this, &AxisClass::fit_label_format);
    connect(this, &QtCharts::QValueAxis::tickCountChanged, this, &AxisClass::fit_label_format);
    // The range set above was applied before the connections existed, so the format must be fitted
    // once by hand.
    fit_label_format();
}

QString AxisClass::Label_Format(double min, double max, int tick_count) {
    const auto whole = [](double value) {
        // The tolerance grows with magnitude, at least 1e-9, so values such as 1e12 + tiny drift
        // still count as whole.
        return std::abs(value - std::round(value)) <= 1e-9 * std::max(1.0, std::abs(value));
    };
    // For 0 to 10, five ticks give a step of 2.5 and "%.1f", while six give a step of 2 and "%d".
    // With one tick or none the step is 0, which counts as whole, so min alone decides.
    const double step = tick_count > 1 ? (max - min) / (tick_count - 1) : 0.0;
    return whole(min) && whole(step) ? QStringLiteral("%d") : QStringLiteral("%.1f");
}

void AxisClass::fit_label_format() {
    setLabelFormat(Label_Format(min(), max(), tickCount()));
}

void AxisClass::_set_title(const QString &title) {
    setTitleText(title);
}

void AxisClass::_set_title_font(const QFont &font) {
    setTitleFont(font);
}

void AxisClass::_set_label_font(const QFont &font) {
    setLabelsFont(font);
}

void AxisClass::_set_grid_line_color(const QColor &color) {
    setGridLineColor(color);
}

void AxisClass::_set_minor_grid_line_color(const QColor &color) {
    setMinorGridLineColor(color);
}

void AxisClass::_set_axis_min(double min) {
    setMin(min);
}

void AxisClass::_set_axis_max(double max) {
    setMax(max);
}

void AxisClass::_set_axis_range(double min, double max) {
    setRange(min, max);
}

void AxisClass::_set_tick_count(int count) {
    setTickCount(count);
}

void AxisClass::_set_minor_tick_count(int count) {
    setMinorTickCount(count);
}

double AxisClass::_get_axis_min() const {
    return min();
}

double AxisClass::_get_axis_max() const {
    return max();
}
