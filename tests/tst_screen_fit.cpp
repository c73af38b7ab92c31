// Screens smaller than the main window: the window opens no larger than the
// available area, its content keeps the fixed layout and scrolls, and the log
// box can be scrolled into view; on a large enough screen nothing changes.

#include "tst_main_window_fixture.h"

#include "APP/GUI_Lib/Screen_Fit.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace fixture;

class tst_screen_fit : public QObject {
    Q_OBJECT
private slots:
    void large_screen_changes_nothing();
    void small_screen_scrolls_data();
    void small_screen_scrolls();
};

void tst_screen_fit::large_screen_changes_nothing() {
    MainWindow_Form mw;
    QWidget *content = mw.centralWidget();
    QVERIFY(!Screen_Fit::Fit(&mw, QRect(0, 0, 1920, 1040)));
    QCOMPARE(mw.centralWidget(), content);
    QCOMPARE(mw.size(), QSize(1050, 825));
    QCOMPARE(mw.minimumSize(), mw.maximumSize());
}

void tst_screen_fit::small_screen_scrolls_data() {
    QTest::addColumn<QRect>("available");
    QTest::newRow("1366 by 768 laptop, panel at the top") << QRect(0, 32, 1366, 736);
    QTest::newRow("1920 by 1080 at 150 %") << QRect(0, 0, 1280, 680);
    QTest::newRow("too narrow and too low") << QRect(100, 50, 800, 600);
}

void tst_screen_fit::small_screen_scrolls() {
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

    // The layout itself is the fixed one, inside a scroll area.
    auto *scroll = qobject_cast<QScrollArea *>(mw.centralWidget());
    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), content);
    QCOMPARE(content->size(), QSize(1050, 825));
    QCOMPARE(mw.ui_main->logbox_frame->mapTo(content, QPoint(0, 0)), logbox_at);

    // The log box and the version label below it can be brought into view.
    QWidget *viewport = scroll->viewport();
    const QRect version(mw.ui_main->version_label->mapTo(viewport, QPoint(0, 0)),
                        mw.ui_main->version_label->size());
    QVERIFY(!viewport->rect().contains(version));
    scroll->ensureWidgetVisible(mw.ui_main->version_label, 0, 0);
    const QRect shown(mw.ui_main->version_label->mapTo(viewport, QPoint(0, 0)),
                      mw.ui_main->version_label->size());
    QVERIFY2(viewport->rect().contains(shown),
             qPrintable(QString("%1,%2").arg(shown.x()).arg(shown.y())));
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    mw.close();
}

QTEST_MAIN(tst_screen_fit)
#include "tst_screen_fit.moc"
