#include "tst_main_window_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace fixture;

// A board that goes away and comes back: the window waits for it on the
// same path and connects again by itself, unless the user says otherwise.
// The path is a symbolic link offered as an extra port, pointed at a new
// board's terminal as a USB adapter's path would come back.
class tst_reconnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void board_comes_back_data();
    void board_comes_back();
    void disconnect_ends_the_wait();

private:
    bool Point_At(const FakeBoard &board);

    QTemporaryDir dir;
    QString link;
    std::unique_ptr<FakeBoard> first;
    std::unique_ptr<MainWindow_Form> mw;
};

void tst_reconnect::initTestCase() {
    No_Settle_Time();
    QVERIFY(dir.isValid());
    link = dir.filePath(QStringLiteral("ttyKolvane"));
}

bool tst_reconnect::Point_At(const FakeBoard &board) {
    QFile::remove(link);
    return QFile::link(board.portPath(), link);
}

void tst_reconnect::init() {
    first = std::make_unique<FakeBoard>();
    QVERIFY(Point_At(*first));
    mw = std::make_unique<MainWindow_Form>();
    mw->show();
    first->setAutoAnswer(true);
    PortWindow_Form *window = Port_Window_With(*mw, link);
    QVERIFY(window);
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Count_Messages(*mw, CONNECTED), 1, 5000);
    first->hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(
        Log_Lines(*mw).last().text.startsWith(QStringLiteral("Waiting for the board on ")), 5000);
}

void tst_reconnect::cleanup() {
    mw.reset();
    first.reset();
    QFile::remove(link);
}

void tst_reconnect::board_comes_back_data() {
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("said");
    QTest::newRow("same firmware") << 3
                                   << "A board came on %1 and was connected: its adapter tells no "
                                      "serial number, so it may be another board than the one "
                                      "lost. It has firmware version 1.2.3; the lost board had "
                                      "1.2.3.";
    QTest::newRow("other firmware") << 9
                                    << "A board came on %1 and was connected: its adapter tells no "
                                       "serial number, so it may be another board than the one "
                                       "lost. It has firmware version 1.2.9; the lost board had "
                                       "1.2.3.";
}

// Another board on the lost one's path, whose adapter tells no serial number,
// is connected, and the log says plainly, in red, that it may not be the
// board that was lost, with the versions of both.
void tst_reconnect::board_comes_back() {
    QFETCH(int, minor);
    QFETCH(QString, said);
    FakeBoard second;
    second.setVersion(1, 2, std::uint8_t(minor));
    second.setAutoAnswer(true);
    QVERIFY(Point_At(second));
    QTRY_COMPARE_WITH_TIMEOUT(Count_Messages(*mw, CONNECTED), 2, 5000);
    QCOMPARE(Log_Lines(*mw).last().text, said.arg(link));
    QCOMPARE(Log_Lines(*mw).last().colour, QColor(Qt::red));
    QCOMPARE(second.receivedFrames().first(), FakeBoard::frame(80, 0, 0));
    QCOMPARE(mw->ui_main->version_label->text(), QStringLiteral("FW version 1.2.%1").arg(minor));
    QVERIFY(mw->ui_main->ppc_in_spinbox->isEnabled());
    mw->close();
    QCOMPARE(Count_Messages(*mw, DISCONNECTED), 2);
}

void tst_reconnect::disconnect_ends_the_wait() {
    Stop_Waiting(*mw);
    FakeBoard second;
    second.setAutoAnswer(true);
    QVERIFY(Point_At(second));
    // Longer than two looks would take.
    QTest::qWait(2500);
    QVERIFY(second.receivedFrames().isEmpty());
    QCOMPARE(Count_Messages(*mw, CONNECTED), 1);
    Check_Disconnected_Look(*mw->ui_main);
}

QTEST_MAIN(tst_reconnect)
#include "tst_reconnect.moc"
