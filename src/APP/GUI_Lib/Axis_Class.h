#ifndef AXIS_CLASS_H
#define AXIS_CLASS_H

#include <QColor>
#include <QFont>
#include <QString>
#include <QtCharts/QValueAxis>
#include <optional>

// A numeric axis whose labels show the values of their gridlines: whole numbers while every
// gridline falls on one, else one decimal; the format follows every change of range or tick
// count. An empty title hides the title; no title font
// (std::nullopt) gives the title a default font.
class AxisClass : public QtCharts::QValueAxis {
    Q_OBJECT
public:
    explicit AxisClass(const QString &title = QString(),
                       const std::optional<QFont> &title_font = std::nullopt,
                       const QFont &label_font = QFont(QStringLiteral("Arial")), double min_val = 0,
                       double max_val = 10, const QColor &grid_color = QColor(160, 160, 160),
                       const QColor &minor_grid_color = QColor(230, 230, 230),
                       int minor_tick_count = 3);

    void _set_title(const QString &title);
    void _set_title_font(const QFont &font);
    void _set_label_font(const QFont &font);
    void _set_grid_line_color(const QColor &color);
    void _set_minor_grid_line_color(const QColor &color);
    void _set_axis_min(double min);
    void _set_axis_max(double max);
    void _set_axis_range(double min, double max);
    void _set_tick_count(int count);
    void _set_minor_tick_count(int count);
    double _get_axis_min() const;
    double _get_axis_max() const;

    // The label format for gridlines from min to max, tick_count of them evenly spaced: "%d"
    // when they all fall on whole numbers, else "%.1f".
    static QString Label_Format(double min, double max, int tick_count);

private:
    void fit_label_format();
};

#endif // AXIS_CLASS_H
