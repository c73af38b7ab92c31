/*
 * Builds a chart with the given size, title and title font, and adds the series only when one is
 * passed. It then hides the legend, accepts hover events and sets 10-pixel layout margins; the
 * other methods pass straight through to QChart.
 */
#include "APP/GUI_Lib/Chart_Class.h"

#include <QGraphicsLayout>

ChartClass::ChartClass(QSizeF size_wl, const QString &title, const QFont &title_font,
                       QtCharts::QAbstractSeries *series) {
    _set_size(size_wl.width(), size_wl.height());
    _set_title(title);
    _set_title_font(title_font);
    if (series)
        _add_series(series);
    legend()->hide();
    setAcceptHoverEvents(true);
    layout()->setContentsMargins(10, 10, 10, 10);
}

void ChartClass::_set_size(qreal width, qreal height) {
    resize(width, height);
}

void ChartClass::_set_title(const QString &title) {
    setTitle(title);
}

void ChartClass::_set_title_font(const QFont &font) {
    setTitleFont(font);
}

void ChartClass::_set_cursor(const QCursor &cursor) {
    setCursor(cursor);
}

void ChartClass::_add_series(QtCharts::QAbstractSeries *series) {
    addSeries(series);
}

void ChartClass::_add_axis(QtCharts::QAbstractAxis *axis, Qt::Alignment alignment) {
    addAxis(axis, alignment);
}

// Measures the plot area where the series are drawn, not the whole chart with its title and
// margins.
qreal ChartClass::_get_chart_width() const {
    return plotArea().width();
}

qreal ChartClass::_get_chart_height() const {
    return plotArea().height();
}

void ChartClass::_scroll(qreal dx, qreal dy) {
    scroll(dx, dy);
}
