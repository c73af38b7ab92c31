// Screens smaller than the main window: the window opens no larger than the
// available area, its content keeps the fixed layout and is shown whole,
// scaled down, still taking clicks; on a large enough screen nothing changes.

#include "tst_main_window_fixture.h"

#include "APP/GUI_Lib/Screen_Fit.h"

#include <QGraphicsView>
#include <QTextBlock>

using namespace fixture;

class tst_screen_fit : public QObject {
    Q_OBJECT
private slots:
    void large_screen_changes_nothing();
    void small_screen_shows_everything_data();
    void small_screen_shows_everything();
};

void tst_screen_fit::large_screen_changes_nothing() {
    MainWindow_Form mw;
    QWidget *content = mw.centralWidget();
    QVERIFY(!Screen_Fit::Fit(&mw, QRect(0, 0, 1920, 1040)));
    QCOMPARE(mw.centralWidget(), content);
    QCOMPARE(mw.size(), QSize(1050, 825));
    QCOMPARE(mw.minimumSize(), mw.maximumSize());
}

void tst_screen_fit::small_screen_shows_everything_data() {
    QTest::addColumn<QRect>("available");
    QTest::newRow("1366 by 768 laptop, panel at the top") << QRect(0, 32, 1366, 736);
    QTest::newRow("1024 by 768, panel at the bottom") << QRect(0, 0, 1024, 728);
    QTest::newRow("1600 by 1000 at 150 %") << QRect(0, 0, 1066, 640);
    QTest::newRow("1920 by 1080 at 150 %") << QRect(0, 0, 1280, 680);
    QTest::newRow("too narrow and too low") << QRect(100, 50, 800, 600);
}

namespace {
// Where a widget of the scaled content is shown, in the window's coordinates.
QRectF Shown_Rect(QMainWindow &mw, QGraphicsView &view, QWidget *content, QWidget *widget) {
    const QRectF in_content(widget->mapTo(content, QPoint(0, 0)), widget->size());
    return view.transform()
        .mapRect(in_content)
        .translated(view.viewport()->mapTo(&mw, view.mapFromScene(QPointF(0, 0))));
}
} // namespace

void tst_screen_fit::small_screen_shows_everything() {
    QFETCH(QRect, available);
    MainWindow_Form mw;
    QWidget *content = mw.centralWidget();
    const QPoint logbox_at = mw.ui_main->logbox_frame->mapTo(content, QPoint(0, 0));
    QVERIFY(Screen_Fit::Fit(&mw, available));
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));

    // The whole window within the area, and not to be resized by the user.
    const QRect frame = mw.frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QString("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())
                                                       .arg(available.x())
                                                       .arg(available.y())
                                                       .arg(available.width())
                                                       .arg(available.height())));
    QCOMPARE(mw.minimumSize(), mw.maximumSize());

    // The layout itself is the fixed one, shown smaller as a whole.
    QGraphicsView *view = Screen_Fit::View(&mw);
    QVERIFY(view);
    QCOMPARE(mw.centralWidget(), view);
    QCOMPARE(content->size(), QSize(1050, 825));
    QCOMPARE(mw.ui_main->logbox_frame->mapTo(content, QPoint(0, 0)), logbox_at);
    QVERIFY(view->transform().m11() < 1);
    QCOMPARE(view->transform().m22(), view->transform().m11());

    // Everything is on screen at once, nothing cut: the readout, the version
    // label, the log with its tools, and the content as a whole.
    mw.Logbox_Append(QStringLiteral("first line"), Qt::black);
    for (int n = 0; n < 200; ++n) {
        mw.Logbox_Append(QStringLiteral("line %1").arg(n), Qt::black);
    }
    mw.Logbox_Append(QStringLiteral("the last line"), Qt::red);
    mw.Log().Flush();
    const UI_MainWindow &ui = *mw.ui_main;
    const QRect window_rect = mw.rect();
    for (QWidget *widget :
         {content, static_cast<QWidget *>(ui.version_label),
          static_cast<QWidget *>(ui.logbox_frame), static_cast<QWidget *>(ui.logbox_textedit),
          static_cast<QWidget *>(ui.ppc_out_value_label),
          static_cast<QWidget *>(ui.vout_out_value_label), static_cast<QWidget *>(ui.clear_button),
          static_cast<QWidget *>(ui.verbose_button), static_cast<QWidget *>(ui.export_button)}) {
        const QRectF shown = Shown_Rect(mw, *view, content, widget);
        QVERIFY2(QRectF(window_rect).contains(shown), qPrintable(widget->objectName()));
        // Where the system puts it on the screen, too.
        const QPoint on_screen = widget->mapToGlobal(QPoint(0, 0)) - mw.mapToGlobal(QPoint(0, 0));
        QVERIFY2((on_screen - shown.topLeft()).manhattanLength() <= 2,
                 qPrintable(widget->objectName()));
    }
    // The last line of the log is in the log's own view.
    TextEditClass *log = ui.logbox_textedit;
    const QRect last = log->cursorRect(QTextCursor(log->document()->lastBlock()));
    QVERIFY2(log->viewport()->rect().contains(last),
             qPrintable(QString("%1,%2").arg(last.x()).arg(last.y())));

    // The window's keys still work.
    QTest::keySequence(&mw, QKeySequence(QStringLiteral("Ctrl+L")));
    QVERIFY(log->toPlainText().isEmpty());

    // The scaled content still takes clicks where it shows.
    const QRectF connect_at = Shown_Rect(mw, *view, content, ui.connect_button);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->viewport()->mapFrom(&mw, connect_at.center().toPoint()));
    QTRY_VERIFY(Find_Port_Window());
    Find_Port_Window()->close();
    mw.close();
}

QTEST_MAIN(tst_screen_fit)
#include "tst_screen_fit.moc"
