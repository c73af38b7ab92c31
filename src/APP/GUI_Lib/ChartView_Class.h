#ifndef CHARTVIEW_CLASS_H
#define CHARTVIEW_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <functional>

class ChartViewClass;
class QMouseEvent;

// Drag state of the pan mode.
class Pan {
public:
    explicit Pan(ChartViewClass *widget);

    // Left button: starts a drag at the pointer and shows a closed hand.
    void start(QMouseEvent *event);
    // Distance (startX - x, startY - y) from the previous position; the pointer becomes the start.
    QPointF move(QMouseEvent *event);
    // Ends the drag and shows the arrow.
    void end(QMouseEvent *event);

    bool active = false;
    qreal startX = 0;
    qreal startY = 0;
    ChartViewClass *widget;
};

// A chart view with three optional mouse modes: pan, zoom in (horizontal rubber band) and zoom
// out (every press zooms out by one step). Each mouse event goes to the handler currently
// installed for it; turning any mode off puts the view's own handling back.
class ChartViewClass : public KitWidget<QtCharts::QChartView> {
    Q_OBJECT
public:
    using MouseHandler = std::function<void(QMouseEvent *)>;

    explicit ChartViewClass(
        QtCharts::QChart *chart = nullptr, QSize size_wl = QSize(681, 391),
        const QString &style = QStringLiteral("background-color: rgb(240, 250, 250);"),
        QSizePolicy size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred),
        QPainter::RenderHints render_hint = QPainter::Antialiasing,
        QtCharts::QChartView::RubberBands rubberband = QtCharts::QChartView::NoRubberBand);

    void _set_chart(QtCharts::QChart *chart);
    void _set_render_hint(QPainter::RenderHints hints);
    using KitWidget::_set_size_policy;
    void _set_size_policy(const QSizePolicy &policy);
    void _set_rubber_band(QtCharts::QChartView::RubberBands rubberband);
    void _set_pan_enable(bool enable);
    void _set_zoomin_enable(bool enable);
    void _set_zoomout_enable(bool enable);
    bool _get_pan_enable() const { return pan_flg; }
    bool _get_zoomin_enable() const { return zoomin_flg; }
    bool _get_zoomout_enable() const { return zoomout_flg; }

    void mousePressEvent_zoomout(QMouseEvent *event);
    void mousePressEvent_pan(QMouseEvent *event);
    void mouseReleaseEvent_pan(QMouseEvent *event);
    void mouseMoveEvent_pan(QMouseEvent *event);

    Pan pan;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Writes the flag; turning a mode on clears the other two flags and installs its rubber
    // band and handlers, turning it off puts back no rubber band and the default handlers.
    void switch_mode(bool ChartViewClass::*flag, bool enable, RubberBands rubberband,
                     MouseHandler press, MouseHandler release, MouseHandler move);
    void install_defaults();

    bool zoomin_flg = false;
    bool zoomout_flg = false;
    bool pan_flg = false;
    // The view's own handling, remembered by the constructor.
    MouseHandler mouse_press;
    MouseHandler mouse_release;
    MouseHandler mouse_move;
    // The handlers that the mouse events currently go to.
    MouseHandler press_handler;
    MouseHandler release_handler;
    MouseHandler move_handler;
};

#endif // CHARTVIEW_CLASS_H
