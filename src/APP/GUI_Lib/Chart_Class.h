/*
 * Declares ChartClass, a QChart subclass whose underscore-prefixed setters wrap the QChart calls
 * for size, title, title font, cursor, series and axes, along with plot-area width, height and
 * scrolling. With the constructor's defaults, the chart is 681 by 391, has an empty title in Arial
 * and has no series.
 */
#ifndef CHART_CLASS_H
#define CHART_CLASS_H

#include <QCursor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QChart>

// A chart without legend, with hover events and 10-pixel layout margins.
class ChartClass : public QtCharts::QChart {
    Q_OBJECT
public:
    explicit ChartClass(QSizeF size_wl = QSizeF(681, 391), const QString &title = QString(),
                        const QFont &title_font = QFont(QStringLiteral("Arial")),
                        QtCharts::QAbstractSeries *series = nullptr);

    void _set_size(qreal width, qreal height);
    void _set_title(const QString &title);
    void _set_title_font(const QFont &font);
    void _set_cursor(const QCursor &cursor);
    void _add_series(QtCharts::QAbstractSeries *series);
    void _add_axis(QtCharts::QAbstractAxis *axis, Qt::Alignment alignment);
    qreal _get_chart_width() const;
    qreal _get_chart_height() const;
    void _scroll(qreal dx, qreal dy);
};

#endif // CHART_CLASS_H
