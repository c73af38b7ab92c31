/*
 * Routes the chart view's mouse events through three swappable handlers, so that one of pan,
 * zoom-in or zoom-out can take over the mouse and later give it back. The constructor records the
 * base QChartView handlers as the defaults and installs them. switch_mode replaces the installed
 * trio when a mode turns on and puts the defaults back when a mode turns off. Pan keeps the drag's
 * last pointer position and turns each move into a scroll distance for the chart.
 */
#include "APP/GUI_Lib/ChartView_Class.h"

#include <QMouseEvent>

Pan::Pan(ChartViewClass *widget)
    : widget(widget) {}

void Pan::start(QMouseEvent *event) {
    active = true;
    startX = event->localPos().x();
    startY = event->localPos().y();
    widget->setCursor(Qt::ClosedHandCursor);
}

QPointF Pan::move(QMouseEvent *event) {
    const QPointF position = event->localPos();
    // Example: the last position is (100, 50) and the pointer is now at (110, 45), so the distance
    // is (-10, 5); (110, 45) becomes the start of the next step.
    const QPointF distance(startX - position.x(), startY - position.y());
    startX = position.x();
    startY = position.y();
    return distance;
}

void Pan::end(QMouseEvent *) {
    active = false;
    widget->setCursor(Qt::ArrowCursor);
}

ChartViewClass::ChartViewClass(QtCharts::QChart *chart, QSize size_wl, const QString &style,
                               QSizePolicy size_policy, QPainter::RenderHints render_hint,
                               QtCharts::QChartView::RubberBands rubberband)
    : pan(this) {
    // A null chart leaves the view's own chart in place.
    _set_chart(chart);
    _set_render_hint(render_hint);
    _set_size(size_wl.width(), size_wl.height());
    _set_style(style);
    _set_size_policy(size_policy);
    // Each default calls the base class by name, which skips this class's overrides; those
    // overrides would call back into the installed handler without end. The defaults must exist
    // before install_defaults() copies them.
    mouse_press = [this](QMouseEvent *event) { QChartView::mousePressEvent(event); };
    mouse_release = [this](QMouseEvent *event) { QChartView::mouseReleaseEvent(event); };
    mouse_move = [this](QMouseEvent *event) { QChartView::mouseMoveEvent(event); };
    install_defaults();
    _set_rubber_band(rubberband);
}

// The view hands a replaced chart back to its caller; the one it made for itself, or one set
// before, goes with the replacement.
void ChartViewClass::_set_chart(QtCharts::QChart *chart) {
    QtCharts::QChart *previous = this->chart();
    if (!chart || chart == previous)
        return;
    setChart(chart);
    delete previous;
}

void ChartViewClass::_set_render_hint(QPainter::RenderHints hints) {
    setRenderHints(hints);
}

void ChartViewClass::_set_size_policy(const QSizePolicy &policy) {
    setSizePolicy(policy);
}

void ChartViewClass::_set_rubber_band(QtCharts::QChartView::RubberBands rubberband) {
    setRubberBand(rubberband);
}

void ChartViewClass::_set_pan_enable(bool enable) {
    switch_mode(
        &ChartViewClass::pan_flg, enable, NoRubberBand,
        [this](QMouseEvent *event) { mousePressEvent_pan(event); },
        [this](QMouseEvent *event) { mouseReleaseEvent_pan(event); },
        [this](QMouseEvent *event) { mouseMoveEvent_pan(event); });
}

void ChartViewClass::_set_zoomin_enable(bool enable) {
    switch_mode(&ChartViewClass::zoomin_flg, enable, HorizontalRubberBand, mouse_press,
                mouse_release, mouse_move);
}

void ChartViewClass::_set_zoomout_enable(bool enable) {
    switch_mode(
        &ChartViewClass::zoomout_flg, enable, NoRubberBand,
        [this](QMouseEvent *event) { mousePressEvent_zoomout(event); }, mouse_release, mouse_move);
}

void ChartViewClass::switch_mode(bool ChartViewClass::*flag, bool enable, RubberBands rubberband,
                                 MouseHandler press, MouseHandler release, MouseHandler move) {
    // Turning off any mode, even one that was not on, drops the rubber band and reinstalls the
    // defaults, while the other flags keep their values.
    this->*flag = enable;
    if (!enable) {
        _set_rubber_band(NoRubberBand);
        install_defaults();
        return;
    }
    // Example: with zoom-in on, enabling pan clears zoomin_flg, removes the rubber band and puts
    // the pan handlers in place of the defaults.
    for (bool ChartViewClass::*other :
         {&ChartViewClass::zoomin_flg, &ChartViewClass::zoomout_flg, &ChartViewClass::pan_flg}) {
        if (other != flag)
            this->*other = false;
    }
    _set_rubber_band(rubberband);
    press_handler = std::move(press);
    release_handler = std::move(release);
    move_handler = std::move(move);
}

void ChartViewClass::install_defaults() {
    press_handler = mouse_press;
    release_handler = mouse_release;
    move_handler = mouse_move;
}

void ChartViewClass::mousePressEvent_zoomout(QMouseEvent *) {
    // Any press, whatever the button, zooms out one step; release and move keep the default
    // handling.
    chart()->zoomOut();
}

void ChartViewClass::mousePressEvent_pan(QMouseEvent *event) {
    chart()->setCursor(Qt::ClosedHandCursor);
    if (event->button() == Qt::LeftButton)
        pan.start(event);
}

void ChartViewClass::mouseReleaseEvent_pan(QMouseEvent *event) {
    chart()->setCursor(Qt::OpenHandCursor);
    if (event->button() == Qt::LeftButton)
        pan.end(event);
}

void ChartViewClass::mouseMoveEvent_pan(QMouseEvent *event) {
    // Panning scrolls only a zoomed chart; otherwise, and between drags, the move gets the view's
    // own handling.
    if (pan.active && chart()->isZoomed()) {
        const QPointF distance = pan.move(event);
        // Screen y grows downwards, the chart's upwards: the plot follows the pointer.
        chart()->scroll(distance.x(), -distance.y());
    } else {
        mouse_move(event);
    }
}

void ChartViewClass::mousePressEvent(QMouseEvent *event) {
    press_handler(event);
}

void ChartViewClass::mouseReleaseEvent(QMouseEvent *event) {
    release_handler(event);
}

void ChartViewClass::mouseMoveEvent(QMouseEvent *event) {
    move_handler(event);
}
