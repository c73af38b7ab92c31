// The chart kit: defaults of chart, axis and series, and the chart view's mouse modes.
#include "APP/GUI_Lib/Axis_Class.h"
#include "APP/GUI_Lib/ChartView_Class.h"
#include "APP/GUI_Lib/Chart_Class.h"
#include "APP/GUI_Lib/ScatterSeries_Class.h"
#include "APP/GUI_Lib/Series_Class.h"
#include "Evaluation/PPC_Calculator.h"

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QtTest>
#include <memory>

namespace {

// A shown view of a chart with one series over two axes from 0 to 100.
struct ChartFixture {
    // Puts the series and both axes on the chart before the attach calls, since a QtCharts series
    // can only attach to an axis of the chart it belongs to. The series' two points span the full
    // 0 to 100 range of each axis.
    ChartFixture() {
        series->_append(QPointF(0, 0));
        series->_append(QPointF(100, 100));
        chart->_add_series(series);
        chart->_add_axis(axis_x, Qt::AlignBottom);
        chart->_add_axis(axis_y, Qt::AlignLeft);
        series->_attach_axis(axis_x);
        series->_attach_axis(axis_y);
        // The view is shown without waiting for it to be exposed. Tests that read plot geometry
        // wait for exposure themselves before using plotArea().
        view.show();
    }
    // Builds the event with the button state a real mouse would report. A press holds its button,
    // a release holds nothing, and a move names no causing button but still holds it. So
    // send(MouseMove, p, LeftButton) reports a left-button drag. Events go to the viewport,
    // because that is the widget a graphics view takes its mouse input from.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, pos, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    // A press and release at one point with no move between, so no drag distance is ever seen.
    void click(QPoint pos, Qt::MouseButton button) {
        send(QEvent::MouseButtonPress, pos, button);
        send(QEvent::MouseButtonRelease, pos, button);
    }
    // The lower-left corner of the visible range in axis units. Tests subtract two of these to
    // measure how far a pan scrolled.
    QPointF lows() const { return QPointF(axis_x->min(), axis_y->min()); }
    // The visible x width. Comparing it before and after an action shows whether that action
    // zoomed.
    qreal x_span() const { return axis_x->max() - axis_x->min(); }

    // Fields are initialized in declaration order, so chart and the axes exist before the view's
    // initializer at the end reads chart.
    ChartClass *chart = new ChartClass();
    SeriesClass *series = new SeriesClass();
    AxisClass *axis_x =
        new AxisClass(QStringLiteral("X"), std::nullopt, QFont(QStringLiteral("Arial")), 0, 100);
    AxisClass *axis_y =
        new AxisClass(QStringLiteral("Y"), std::nullopt, QFont(QStringLiteral("Arial")), 0, 100);
    // A 400 by 300 view, so the point (200, 150) used by the tests lies at its centre.
    ChartViewClass view{chart, QSize(400, 300)};
};

} // namespace

// QtTest runs each private slot as a test, and every _data slot supplies the rows for the slot of
// the same name without the suffix.
class tst_kit_chart : public QObject {
    Q_OBJECT
private slots:
    void chart_axis_and_series_defaults();
    void view_defaults();
    void mode_switching_data();
    void mode_switching();
    void zoom_in_mode_zooms_a_horizontal_range();
    void pan_drag_follows_pointer_after_zoom();
    void pan_drag_without_zoom_moves_nothing();
    void pan_right_button_changes_only_chart_cursor();
    void label_format_data();
    void label_format();
    void labels_show_gridline_values_data();
    void labels_show_gridline_values();
};

// Checks what a freshly constructed chart, axis, line series and scatter series look like, without
// showing anything.
void tst_kit_chart::chart_axis_and_series_defaults() {
    ChartClass chart;
    QVERIFY(chart.title().isEmpty());
    QVERIFY(!chart.legend()->isVisible());
    QVERIFY(chart.acceptHoverEvents());
    QCOMPARE(chart.size(), QSizeF(681, 391));
    qreal left, top, right, bottom;
    // The four margins are packed into a QRectF (left, top, right, bottom as x, y, width, height)
    // so that one QCOMPARE checks all of them.
    chart.layout()->getContentsMargins(&left, &top, &right, &bottom);
    QCOMPARE(QRectF(left, top, right, bottom), QRectF(10, 10, 10, 10));

    AxisClass titled(QStringLiteral("PPC Code"));
    QCOMPARE(titled.titleText(), QStringLiteral("PPC Code"));
    QVERIFY(titled.isTitleVisible());
    QCOMPARE(titled.min(), 0.0);
    QCOMPARE(titled.max(), 10.0);
    // Gridlines every 2.5 (five ticks from 0 to 10).
    QCOMPARE(titled.labelFormat(), QStringLiteral("%.1f"));
    QCOMPARE(titled.gridLineColor(), QColor(160, 160, 160));
    QCOMPARE(titled.minorGridLineColor(), QColor(230, 230, 230));
    QCOMPARE(titled.minorTickCount(), 3);
    QCOMPARE(titled.labelsFont().family(), QStringLiteral("Arial"));
    // An axis built with no title must hide the title, while the titled one above shows it.
    QVERIFY(!AxisClass().isTitleVisible());

    SeriesClass line;
    QCOMPARE(line.color(), QColor(0, 73, 134, 255));
    QVERIFY(!line.pointsVisible());
    ScatterSeriesClass scatter;
    QCOMPARE(scatter.color(), QColor(Qt::red));
    QCOMPARE(scatter.markerSize(), 7.0);
    QVERIFY(scatter.pointLabelsVisible());
    QCOMPARE(scatter.pointLabelsFont().family(), QStringLiteral("Arial"));
    QCOMPARE(scatter.pointLabelsFont().pointSize(), 9);
    // Worked case: after replacing the points with two, removing one point from index 0 leaves the
    // second point, (3, 4), at index 0.
    scatter._replace({QPointF(1, 2), QPointF(3, 4)});
    QCOMPARE(scatter._get_count(), 2);
    scatter._remove_points(0, 1);
    QCOMPARE(scatter.at(0), QPointF(3, 4));
}

// Checks how a bare view is constructed and how it swaps charts.
void tst_kit_chart::view_defaults() {
    ChartClass *chart = new ChartClass();
    ChartViewClass view(chart);
    QCOMPARE(view.chart(), chart);
    // A chart replaced is gone, not left behind.
    QPointer<QtCharts::QChart> replaced(chart);
    auto *next = new ChartClass();
    view._set_chart(next);
    QCOMPARE(view.chart(), next);
    // QPointer becomes null once its QObject is deleted, so this proves the old chart was
    // destroyed when next took its place.
    QVERIFY(replaced.isNull());
    // Setting the chart that is already shown must keep it in place rather than treating it as a
    // replaced chart.
    view._set_chart(next);
    QCOMPARE(view.chart(), next);
    QCOMPARE(view.rubberBand(), QtCharts::QChartView::NoRubberBand);
    QVERIFY(view.renderHints().testFlag(QPainter::Antialiasing));
    QCOMPARE(view.size(), QSize(681, 391));
    QCOMPARE(view.styleSheet(), QStringLiteral("background-color: rgb(240, 250, 250);"));
    QCOMPARE(view.sizePolicy(), QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    QVERIFY(!view._get_pan_enable());
    QVERIFY(!view._get_zoomin_enable());
    QVERIFY(!view._get_zoomout_enable());
    // The pan helper refers back to its own view and starts with no drag in progress.
    QCOMPARE(view.pan.widget, &view);
    QVERIFY(!view.pan.active);
}

// In each row, flags lists the modes whose getters must read true afterwards, and rubber_band is
// the expected rubber band.
void tst_kit_chart::mode_switching_data() {
    // Calls: P pan, I zoom in, O zoom out; + on, - off. Handling: what a middle-button click does.
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("rubber_band");
    QTest::addColumn<QString>("handling");
    // The rubber band enums are stored as int because the column is typed int. The test casts
    // rubberBand() the same way before comparing.
    const int none = QtCharts::QChartView::NoRubberBand;
    const int horizontal = QtCharts::QChartView::HorizontalRubberBand;
    QTest::newRow("nothing") << ""
                             << "" << none << "default";
    QTest::newRow("pan on") << "P+"
                            << "P" << none << "pan";
    QTest::newRow("zoom in on") << "I+"
                                << "I" << horizontal << "default";
    QTest::newRow("zoom out on") << "O+"
                                 << "O" << none << "zoomout";
    // Switching a mode on clears the others, so only the last one switched on remains in flags.
    QTest::newRow("zoom in after pan") << "P+ I+"
                                       << "I" << horizontal << "default";
    QTest::newRow("pan after zoom out") << "O+ P+"
                                        << "P" << none << "pan";
    QTest::newRow("zoom out after zoom in") << "I+ O+"
                                            << "O" << none << "zoomout";
    QTest::newRow("pan off") << "P+ P-"
                             << "" << none << "default";
    // Switching off a mode that is not on leaves the pan flag set, yet a middle click then does
    // nothing special: the pan cursor is gone.
    QTest::newRow("zoom in off under pan") << "P+ I-"
                                           << "P" << none << "default";
    // Likewise, switching zoom out off leaves the zoom in flag set, but the horizontal rubber band
    // is removed.
    QTest::newRow("zoom out off under zoom in") << "I+ O-"
                                                << "I" << none << "default";
}

// Applies a row's calls to a shown chart, then checks the flags and rubber band and what a middle
// click at the view centre does.
void tst_kit_chart::mode_switching() {
    QFETCH(QString, calls);
    QFETCH(QString, flags);
    QFETCH(int, rubber_band);
    QFETCH(QString, handling);

    ChartFixture f;
    // Maps each mode letter to the member-function pointer of its setter.
    const QMap<QChar, void (ChartViewClass::*)(bool)> setters = {
        {'P', &ChartViewClass::_set_pan_enable},
        {'I', &ChartViewClass::_set_zoomin_enable},
        {'O', &ChartViewClass::_set_zoomout_enable}};
    // Each token picks its setter by its first character and passes whether the second character
    // is '+'. For example, "I+ O-" calls _set_zoomin_enable(true) and then
    // _set_zoomout_enable(false). An empty string yields no tokens because of SkipEmptyParts.
    for (const QString &call : calls.split(' ', Qt::SkipEmptyParts))
        (f.view.*setters.value(call.at(0)))(call.at(1) == '+');

    QCOMPARE(f.view._get_pan_enable(), flags.contains('P'));
    QCOMPARE(f.view._get_zoomin_enable(), flags.contains('I'));
    QCOMPARE(f.view._get_zoomout_enable(), flags.contains('O'));
    QCOMPARE(int(f.view.rubberBand()), rubber_band);

    // Zooming out is detected as the x span growing past one and a half times its width before the
    // click.
    const qreal span = f.x_span();
    f.click(QPoint(200, 150), Qt::MiddleButton);
    const bool zoomed_out = f.x_span() > span * 1.5;
    // Pan mode is recognized by the chart's open-hand cursor. hasCursor() is checked first so that
    // a chart with no cursor set does not count.
    const bool pan_cursor = f.chart->hasCursor() && f.chart->cursor().shape() == Qt::OpenHandCursor;
    QCOMPARE(zoomed_out, handling == QLatin1String("zoomout"));
    QCOMPARE(pan_cursor, handling == QLatin1String("pan"));
    // A middle click must never leave a pan drag running, whatever the mode.
    QVERIFY(!f.view.pan.active);
}

// Drags across the middle half of the plot with zoom in on and expects only the x range to shrink.
void tst_kit_chart::zoom_in_mode_zooms_a_horizontal_range() {
    ChartFixture f;
    // The plot area only has real geometry once the window is exposed, and the drag coordinates
    // are taken from it.
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view._set_zoomin_enable(true);
    const QRectF plot = f.chart->plotArea();
    // The release is 20 pixels below the press. The y axis must still keep 0 to 100, because the
    // rubber band is horizontal.
    const int y = int(plot.center().y());
    f.send(QEvent::MouseButtonPress, QPoint(int(plot.left() + plot.width() / 4), y),
           Qt::LeftButton);
    f.send(QEvent::MouseMove, QPoint(int(plot.left() + plot.width() * 3 / 4), y + 20),
           Qt::LeftButton);
    f.send(QEvent::MouseButtonRelease, QPoint(int(plot.left() + plot.width() * 3 / 4), y + 20),
           Qt::LeftButton);
    QVERIFY(f.chart->isZoomed());
    // Dragging from a quarter to three quarters of the plot width selects half of 100, so the span
    // should be 50. The slack of 2 allows for the int() truncation of the pixel positions.
    QVERIFY(qAbs(f.x_span() - 50) < 2);
    QCOMPARE(f.axis_y->min(), 0.0);
    QCOMPARE(f.axis_y->max(), 100.0);
}

// Zooms the chart first, because the pan test further down expects an unzoomed chart not to move.
void tst_kit_chart::pan_drag_follows_pointer_after_zoom() {
    ChartFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.chart->zoomIn();
    QVERIFY(f.chart->isZoomed());
    f.view._set_pan_enable(true);
    const QRectF plot = f.chart->plotArea();
    // Axis units per pixel in each direction, measured before the drag, which turn the pointer's
    // pixel motion into the expected axis shift.
    const QPointF per_pixel((f.axis_x->max() - f.axis_x->min()) / plot.width(),
                            (f.axis_y->max() - f.axis_y->min()) / plot.height());
    const QPointF before = f.lows();

    // A left press in pan mode starts the drag and closes the hand on both the view and the chart.
    f.send(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton);
    QVERIFY(f.view.pan.active);
    QCOMPARE(f.view.cursor().shape(), Qt::ClosedHandCursor);
    QCOMPARE(f.chart->cursor().shape(), Qt::ClosedHandCursor);
    f.send(QEvent::MouseMove, QPoint(210, 155), Qt::LeftButton);
    f.send(QEvent::MouseButtonRelease, QPoint(210, 155), Qt::LeftButton);

    // Scrolled by (-10, +5) pixels: the plot moved right and down with the pointer.
    const QPointF moved = f.lows() - before;
    // The pointer moved 10 pixels right, so the x low must fall by 10 pixels' worth of units. It
    // moved 5 pixels down, and since screen y grows downward while axis y grows upward, the y low
    // rises by 5 pixels' worth.
    QVERIFY2(qAbs(moved.x() + 10 * per_pixel.x()) < 1e-6, qPrintable(QString::number(moved.x())));
    QVERIFY2(qAbs(moved.y() - 5 * per_pixel.y()) < 1e-6, qPrintable(QString::number(moved.y())));
    QVERIFY(!f.view.pan.active);
    // After the release, the view returns to the arrow, but the chart keeps the open hand because
    // pan mode is still on.
    QCOMPARE(f.view.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.chart->cursor().shape(), Qt::OpenHandCursor);
}

// With the chart not zoomed, a pan drag still shows the closed hand, but the axis ranges must stay
// the same.
void tst_kit_chart::pan_drag_without_zoom_moves_nothing() {
    ChartFixture f;
    f.view._set_pan_enable(true);
    const QPointF before = f.lows();
    f.send(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton);
    f.send(QEvent::MouseMove, QPoint(230, 180), Qt::LeftButton);
    QCOMPARE(f.view.cursor().shape(), Qt::ClosedHandCursor);
    f.send(QEvent::MouseButtonRelease, QPoint(230, 180), Qt::LeftButton);
    QCOMPARE(f.lows(), before);
    QCOMPARE(f.view.cursor().shape(), Qt::ArrowCursor);
}

// A right press in pan mode starts no drag and only closes the chart's hand; the release reopens
// it. The view's cursor is never set to the closed hand.
void tst_kit_chart::pan_right_button_changes_only_chart_cursor() {
    ChartFixture f;
    f.view._set_pan_enable(true);
    f.send(QEvent::MouseButtonPress, QPoint(200, 150), Qt::RightButton);
    QVERIFY(!f.view.pan.active);
    QCOMPARE(f.chart->cursor().shape(), Qt::ClosedHandCursor);
    QVERIFY(f.view.cursor().shape() != Qt::ClosedHandCursor);
    f.send(QEvent::MouseButtonRelease, QPoint(200, 150), Qt::RightButton);
    QCOMPARE(f.chart->cursor().shape(), Qt::OpenHandCursor);
}

// The expected format is "%d" when every gridline value is whole, and "%.1f" otherwise.
void tst_kit_chart::label_format_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("format");
    // The step is (max - min) / (ticks - 1). Here 260 / 13 = 20, which is whole, so "%d".
    QTest::newRow("codes every 20") << 0.0 << 260.0 << 14 << "%d";
    QTest::newRow("volts every 3") << 0.0 << 30.0 << 11 << "%d";
    // 26 / 10 = 2.6 is fractional, so "%.1f", while 30 / 10 = 3 in the row above gives "%d".
    QTest::newRow("volts every 2.6") << 0.0 << 26.0 << 11 << "%.1f";
    QTest::newRow("volts every 11/9") << 0.0 << 11.0 << 10 << "%.1f";
    // The step is 10 / 10 = 1, but the gridlines fall on 0.5, 1.5 and so on, so the start of the
    // range also decides the format.
    QTest::newRow("whole steps from a half") << 0.5 << 10.5 << 11 << "%.1f";
    // 60 / 3 = 20 from a whole start of 40: whole again, as after a zoom.
    QTest::newRow("zoomed, whole") << 40.0 << 100.0 << 4 << "%d";
}

void tst_kit_chart::label_format() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, ticks);
    QFETCH(QString, format);
    // The static helper and a live axis must agree. The axis gets its tick count before its range,
    // and its format is read only after both are set.
    QCOMPARE(AxisClass::Label_Format(min, max, ticks), format);
    AxisClass axis;
    axis.setTickCount(ticks);
    axis.setRange(min, max);
    QCOMPARE(axis.labelFormat(), format);
}

// Each row's labels run from 0 up to the axis maximum that PPC_Calculator chooses for the full
// scale, and their count must equal its tick count.
void tst_kit_chart::labels_show_gridline_values_data() {
    QTest::addColumn<double>("full_scale");
    QTest::addColumn<QStringList>("labels");
    // For 24 V the axis reaches 26 in 11 ticks, a step of 2.6.
    QTest::newRow("24 V") << 24.0 << QStringList{"0.0",  "2.6",  "5.2",  "7.8",  "10.4", "13.0",
                                                 "15.6", "18.2", "20.8", "23.4", "26.0"};
    QTest::newRow("12 V") << 12.0 << QStringList{"0.0", "1.4", "2.8",  "4.2",  "5.6", "7.0",
                                                 "8.4", "9.8", "11.2", "12.6", "14.0"};
    // For 8.5 V the axis reaches 11 in 10 ticks, a step of 11/9. The labels are therefore rounded
    // to one decimal, such as 3.7 for 3.667.
    QTest::newRow("8.5 V") << 8.5 << QStringList{"0.0", "1.2", "2.4", "3.7", "4.9",
                                                 "6.1", "7.3", "8.6", "9.8", "11.0"};
    // A step of exactly 1 gives whole labels with no decimal point.
    QTest::newRow("8 V, whole steps")
        << 8.0 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
}

// The labels drawn beside the y axis, bottom first: the axis as the main window sets it up and
// redraws it for a full scale, read back from the chart's scene.
void tst_kit_chart::labels_show_gridline_values() {
    QFETCH(double, full_scale);
    QFETCH(QStringList, labels);
    // Builds the chart by hand rather than with ChartFixture, because both axes need other ranges
    // and tick counts. The axis titles are empty, so no title text passes the non-empty filter
    // below.
    ChartClass *chart = new ChartClass();
    SeriesClass *series = new SeriesClass();
    series->_append(QPointF(0, 0));
    series->_append(QPointF(251, full_scale));
    AxisClass *axis_x =
        new AxisClass(QString(), std::nullopt, QFont(QStringLiteral("Arial")), 0, 260);
    axis_x->_set_tick_count(14);
    AxisClass *axis_y =
        new AxisClass(QString(), std::nullopt, QFont(QStringLiteral("Arial")), 0, 30);
    axis_y->_set_tick_count(11);
    chart->_add_series(series);
    chart->_add_axis(axis_x, Qt::AlignBottom);
    chart->_add_axis(axis_y, Qt::AlignLeft);
    series->_attach_axis(axis_x);
    series->_attach_axis(axis_y);
    ChartViewClass view{chart, QSize(600, 700)};
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The y axis is redrawn for the full scale. It gets its new maximum first and then a tick
    // count derived from that maximum.
    const int axis_max = PPC_Calculator::Axis_Max(full_scale);
    axis_y->setMax(axis_max);
    axis_y->setTickCount(PPC_Calculator::Axis_Tick_Count(axis_max));
    const int ticks = axis_y->tickCount();
    QCOMPARE(ticks, labels.size());

    // Collects the visible, non-empty text items that lie left of the plot area (with one pixel of
    // slack), which are the y-axis labels. Sorting by descending scene centre y puts the bottom
    // label first, since scene y grows downward.
    const auto left_labels = [&] {
        QList<QGraphicsTextItem *> items;
        for (QGraphicsItem *item : view.scene()->items()) {
            auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
            if (text && text->isVisible() && !text->toPlainText().isEmpty() &&
                text->sceneBoundingRect().right() <= chart->plotArea().left() + 1)
                items << text;
        }
        std::sort(items.begin(), items.end(), [](QGraphicsTextItem *a, QGraphicsTextItem *b) {
            return a->sceneBoundingRect().center().y() > b->sceneBoundingRect().center().y();
        });
        QStringList texts;
        for (QGraphicsTextItem *item : items)
            texts << item->toPlainText();
        return texts;
    };
    // QTRY_COMPARE keeps polling while the event loop runs, because the labels are only rebuilt
    // after the chart lays itself out again.
    QTRY_COMPARE(left_labels(), labels);
    // Each label is its gridline's value, to half of its last digit.
    for (int i = 0; i < ticks; ++i) {
        // Gridline i sits at i * axis_max / (ticks - 1). For 24 V and i = 3 that is 3 * 26 / 10 =
        // 7.8, which matches "7.8".
        const double value = i * double(axis_max) / (ticks - 1);
        // A label with a decimal point may be off by up to 0.05 from rounding, while a whole label
        // must match exactly; 1e-9 absorbs floating-point error.
        const double half_digit = labels.at(i).contains(QLatin1Char('.')) ? 0.05 : 0.0;
        QVERIFY2(qAbs(labels.at(i).toDouble() - value) <= half_digit + 1e-9,
                 qPrintable(labels.at(i)));
    }
}

QTEST_MAIN(tst_kit_chart)
#include "tst_kit_chart.moc"
