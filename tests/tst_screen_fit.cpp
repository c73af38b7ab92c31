// The main window on screens of every size: bounded by a small screen's
// available area, at the catalogue's size where there is room, and at every
// size from 1024 by 600 up its inputs, buttons, readouts and log lie whole in
// the window, apart, where the system (and assistive tools) say they are.

#include "tst_main_window_fixture.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Screen_Fit.h"
#include "APP/Status_Line.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QPushButton>
#include <QScrollBar>

using namespace fixture;

class tst_screen_fit : public QObject {
    Q_OBJECT
private slots:
    void large_screen_keeps_the_default_size();
    void small_screen_bounds_the_window_data();
    void small_screen_bounds_the_window();
    void every_size_shows_everything_data();
    void every_size_shows_everything();
};

namespace {
QString Text(const QRect &rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QString Name(const QWidget *widget) {
    const QString name = widget->objectName();
    return name.isEmpty() ? widget->toolTip() : name;
}

// What must be seen and reached whole: every input, button and readout, the
// version and the log box, the status line's controls among them.
QList<QWidget *> Parts(MainWindow_Form &mw) {
    const UI_MainWindow &ui = *mw.ui_main;
    QList<QWidget *> parts = {
        ui.connect_button,       ui.sweep_button,           ui.hex_button,
        ui.fs_vout_spinbox,      ui.vout_in_spinbox,        ui.ppc_in_spinbox,
        ui.fs_vout_label,        ui.vout_in_label,          ui.ppc_in_label,
        ui.vout_out_value_label, ui.ppc_out_value_label,    ui.logbox_textedit,
        ui.clear_button,         ui.verbose_button,         ui.export_button,
        ui.version_label,        ui.logbox_label,           mw.Status().Limit_Check(),
        mw.Status().Limit_Box(), mw.Status().Back_Button(), mw.Status().Results_Button()};
    return parts;
}

QRect Global_Rect(const QWidget *widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The window's keys still work and the newest log line is in view, with
// nothing over it.
void Check_Log(MainWindow_Form &mw) {
    const UI_MainWindow &ui = *mw.ui_main;
    for (int n = 0; n < 200; ++n) {
        mw.Logbox_Append(QStringLiteral("line %1").arg(n), Qt::black);
    }
    mw.Logbox_Append(QStringLiteral("the last line"), Qt::red);
    mw.Log().Flush();
    TextEditClass *log = ui.logbox_textedit;
    const QRect last = log->cursorRect(QTextCursor(log->document()->lastBlock()));
    QVERIFY2(log->viewport()->rect().contains(last), qPrintable(Text(last)));
    const QRect last_on_screen(log->viewport()->mapToGlobal(last.topLeft()), last.size());
    for (QWidget *tool : {ui.clear_button, ui.verbose_button, ui.export_button}) {
        QVERIFY(tool->isVisible());
        QVERIFY2(!Global_Rect(tool).intersects(Global_Rect(log)), qPrintable(Name(tool)));
    }
    QVERIFY(mw.rect().contains(QRect(mw.mapFromGlobal(last_on_screen.topLeft()), last.size())));
    QTest::keySequence(&mw, QKeySequence(QStringLiteral("Ctrl+L")));
    QVERIFY(log->toPlainText().isEmpty());
}
} // namespace

void tst_screen_fit::large_screen_keeps_the_default_size() {
    MainWindow_Form mw;
    Screen_Fit::Bound(&mw, QRect(0, 0, 1920, 1040));
    QCOMPARE(mw.size(), QSize(UI_Header::MAIN_WINDOW_WIDTH, UI_Header::MAIN_WINDOW_HEIGHT));
    QVERIFY(QRect(0, 0, 1920, 1040).contains(mw.frameGeometry()));
    QVERIFY(mw.minimumSize() != mw.maximumSize());
}

void tst_screen_fit::small_screen_bounds_the_window_data() {
    QTest::addColumn<QRect>("available");
    QTest::newRow("1366 by 768 laptop, panel at the top") << QRect(0, 32, 1366, 736);
    QTest::newRow("1024 by 768, panel at the bottom") << QRect(0, 0, 1024, 728);
    QTest::newRow("1600 by 1000 at 150 %") << QRect(0, 0, 1066, 640);
    QTest::newRow("1024 by 600 netbook") << QRect(0, 0, 1024, 600);
}

// The window opens within the area, as large as it allows, and no view
// scales it: the system places each part where it is painted, the version
// and the log box among them.
void tst_screen_fit::small_screen_bounds_the_window() {
    QFETCH(QRect, available);
    MainWindow_Form mw;
    Screen_Fit::Bound(&mw, available);
    const QRect frame = mw.frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(Text(frame) + " in " + Text(available)));
    // The catalogue's size, or as much of it as the area has room for.
    QVERIFY(mw.width() == UI_Header::MAIN_WINDOW_WIDTH || mw.width() * 10 >= available.width() * 9);
    QVERIFY(mw.height() == UI_Header::MAIN_WINDOW_HEIGHT ||
            mw.height() * 10 >= available.height() * 8);
    QVERIFY(mw.width() < UI_Header::MAIN_WINDOW_WIDTH ||
            mw.height() < UI_Header::MAIN_WINDOW_HEIGHT);
    const QSize bounded = mw.size();

    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    // The offscreen platform's own screen is 800 by 600: the size the
    // window was bounded to is set again once it is shown.
    mw.resize(bounded);
    QTRY_COMPARE(mw.centralWidget()->size(), bounded);
    const QRect window = Global_Rect(&mw);
    QList<QWidget *> parts = Parts(mw);
    parts << mw.ui_main->logbox_frame;
    for (QWidget *part : parts) {
        for (QWidget *up = part; up; up = up->parentWidget()) {
            QVERIFY2(!up->graphicsProxyWidget(), qPrintable(Name(part)));
        }
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(part);
        QVERIFY(accessible);
        QCOMPARE(accessible->rect(), Global_Rect(part));
        QVERIFY2(window.contains(accessible->rect()),
                 qPrintable(Name(part) + ": " + Text(accessible->rect()) + " in " + Text(window)));
    }
    Check_Log(mw);
    mw.close();
}

void tst_screen_fit::every_size_shows_everything_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest") << QSize();
    QTest::newRow("1024 by 600") << QSize(1024, 600);
    QTest::newRow("1366 by 768") << QSize(1366, 768);
    QTest::newRow("1920 by 1080") << QSize(1920, 1080);
}

// Whole, inside the window, apart from each other, and as large as their
// texts need.
void tst_screen_fit::every_size_shows_everything() {
    QFETCH(QSize, size);
    MainWindow_Form mw;
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    if (!size.isValid()) {
        size = mw.minimumSizeHint();
    }
    mw.resize(size);
    QTRY_COMPARE(mw.centralWidget()->size(), size);
    const UI_MainWindow &ui = *mw.ui_main;
    const QList<QWidget *> parts = Parts(mw);
    QList<QRect> taken;
    for (QWidget *part : parts) {
        QVERIFY2(part->isVisible(), qPrintable(Name(part)));
        const QRect at(part->mapTo(&mw, QPoint(0, 0)), part->size());
        QVERIFY2(mw.rect().contains(at), qPrintable(Name(part) + ": " + Text(at)));
        // Texts whole; the log has a minimum of its own, checked below.
        QVERIFY2(part == ui.logbox_textedit || (part->width() >= part->minimumSizeHint().width() &&
                                                part->height() >= part->minimumSizeHint().height()),
                 qPrintable(Name(part) + ": " + Text(at)));
        for (int n = 0; n < taken.size(); ++n) {
            QVERIFY2(!taken[n].intersects(at),
                     qPrintable(Name(part) + " over " + Name(parts[n]) + ": " + Text(at)));
        }
        taken << at;
    }
    // However small the window, a few lines of the log show.
    QVERIFY(ui.logbox_textedit->viewport()->height() >=
            3 * ui.logbox_textedit->fontMetrics().lineSpacing());
    const QRect log_frame(ui.logbox_frame->mapTo(&mw, QPoint(0, 0)), ui.logbox_frame->size());
    const QRect graph_frame(ui.graph_frame->mapTo(&mw, QPoint(0, 0)), ui.graph_frame->size());
    QVERIFY(mw.rect().contains(log_frame));
    QVERIFY(!log_frame.intersects(graph_frame));
    // Text keeps its size whatever the window's.
    QCOMPARE(ui.version_label->font().pixelSize(), UI_Header::HEADER_FONT_SIZE);
    QCOMPARE(ui.logbox_textedit->font().pixelSize(), UI_Header::BODY_SMALL_FONT_SIZE);
    Check_Log(mw);
    mw.close();
}

QTEST_MAIN(tst_screen_fit)
#include "tst_screen_fit.moc"
