/*
 * Declares the scatter series: by default red markers of 7 pixels with point labels in 9-point
 * Arial. KitSeries supplies the shared colour, count, axis and point calls.
 */
#ifndef SCATTERSERIES_CLASS_H
#define SCATTERSERIES_CLASS_H

#include "APP/GUI_Lib/Kit_Series.h"
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QScatterSeries>

// Markers with point labels shown.
class ScatterSeriesClass : public KitSeries<QtCharts::QScatterSeries> {
    Q_OBJECT
public:
    explicit ScatterSeriesClass(const QColor &color = QColor(Qt::red), qreal marker_size = 7,
                                const QFont &label_font = QFont(QStringLiteral("Arial"), 9));

    void _set_marker_size(qreal size);
    // Called with no argument, it shows the labels.
    void _set_point_label_visible(bool visible = true);
    void _set_points_label_font(const QFont &font);
    void _set_point_label_format(const QString &format);
    void _replace(const QVector<QPointF> &points);
};

#endif // SCATTERSERIES_CLASS_H
