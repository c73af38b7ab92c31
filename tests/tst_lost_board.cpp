// Which port a lost board is taken back on, and what the log says then.

#include "Evaluation/Lost_Board.h"
#include "Evaluation/Port_Lister.h"

#include <QThread>
#include <QtTest>

#include <atomic>

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows that the slot of
// the same name reads back with QFETCH.
class tst_lost_board : public QObject {
    Q_OBJECT
private slots:
    void found_only_as_itself_data();
    void found_only_as_itself();
    void back_line_says_what_is_known_data();
    void back_line_says_what_is_known();
    void ports_are_listed_after_the_asker_returns();
};

namespace {
// Only the device and the serial number vary between rows. An empty serial gives an adapter that
// tells no serial number.
Port_Descriptor Port(const QString &device, const QString &serial = QString()) {
    return {device, QStringLiteral("USB serial"), QStringLiteral("Maker"), serial};
}
} // namespace

void tst_lost_board::found_only_as_itself_data() {
    QTest::addColumn<QString>("serial");
    QTest::addColumn<Port_List>("ports");
    QTest::addColumn<QString>("found"); // empty: none
    const QString a = QStringLiteral("A1B2");
    QTest::newRow("adapter back on its path")
        << a << Port_List{Port("/dev/ttyS0"), Port("/dev/ttyUSB0", a)} << "/dev/ttyUSB0";
    QTest::newRow("adapter back on another path")
        << a << Port_List{Port("/dev/ttyUSB0", "C3D4"), Port("/dev/ttyUSB1", a)} << "/dev/ttyUSB1";
    QTest::newRow("another adapter on its path")
        << a << Port_List{Port("/dev/ttyUSB0", "C3D4")} << "";
    QTest::newRow("an adapter without number on its path")
        << a << Port_List{Port("/dev/ttyUSB0")} << "";
    // Without a serial number, only the lost path counts, whatever serial the adapter there
    // reports.
    QTest::newRow("no number: whatever is on the path")
        << "" << Port_List{Port("/dev/ttyUSB1"), Port("/dev/ttyUSB0", "C3D4")} << "/dev/ttyUSB0";
    QTest::newRow("no number: nothing on the path") << "" << Port_List{Port("/dev/ttyUSB1")} << "";
    QTest::newRow("nothing present") << a << Port_List{} << "";
}

void tst_lost_board::found_only_as_itself() {
    QFETCH(QString, serial);
    QFETCH(Port_List, ports);
    QFETCH(QString, found);
    // Every row loses the board on /dev/ttyUSB0 with firmware 1.2.3, so the rows' paths and
    // numbers are read against these.
    const Lost_Board board(QStringLiteral("/dev/ttyUSB0"), serial, QStringLiteral("1.2.3"));
    QCOMPARE(board.Has_Serial_Number(), !serial.isEmpty());
    const std::optional<QString> port = board.Find(ports);
    QCOMPARE(port.has_value(), !found.isEmpty());
    if (port) {
        QCOMPARE(*port, found);
    }
}

void tst_lost_board::back_line_says_what_is_known_data() {
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<QString>("line");
    QTest::newRow("same adapter, same firmware")
        << "A1B2"
        << "1.2.3" << false
        << "Board back on /dev/ttyUSB1 (adapter serial number A1B2): reconnected, firmware "
           "version 1.2.3.";
    QTest::newRow("same adapter, new firmware")
        << "A1B2"
        << "1.3.0" << true
        << "Board back on /dev/ttyUSB1 (adapter serial number A1B2): reconnected, firmware "
           "version 1.3.0. The lost board had firmware version 1.2.3.";
    // This row warns although the firmware is the same, because nothing shows that the board on
    // the port is the lost one.
    QTest::newRow("no number")
        << ""
        << "1.2.3" << true
        << "A board came on /dev/ttyUSB1 and was connected: its adapter tells no serial number, "
           "so it may be another board than the one lost. It has firmware version 1.2.3; the "
           "lost board had 1.2.3.";
}

void tst_lost_board::back_line_says_what_is_known() {
    QFETCH(QString, serial);
    QFETCH(QString, version);
    QFETCH(bool, warns);
    QFETCH(QString, line);
    const Lost_Board board(QStringLiteral("/dev/ttyUSB0"), serial, QStringLiteral("1.2.3"));
    QCOMPARE(board.Back_Line(QStringLiteral("/dev/ttyUSB1"), version), line);
    // Across the rows, a warning comes with a changed firmware or a missing serial number, and not
    // otherwise.
    QCOMPARE(board.Back_Line_Warns(version), warns);
}

// The list is made on a thread of its own and comes after the asking handler
// has returned, on its thread; asking again meanwhile lists once.
void tst_lost_board::ports_are_listed_after_the_asker_returns() {
    // These are atomics because the listing function runs on another thread while the test thread
    // reads these values.
    std::atomic<int> listings{0};
    std::atomic<QThread *> listed_on{nullptr};
    Port_Lister lister([&] {
        ++listings;
        listed_on = QThread::currentThread();
        Port_Descriptor port;
        port.device = QStringLiteral("/dev/ttyUSB7");
        return Port_List{port};
    });
    QList<Port_List> lists;
    // Giving this object as the receiver delivers the list through its thread's event loop, which
    // the check inside the lambda confirms.
    connect(&lister, &Port_Lister::listed, this, [&](const Port_List &ports) {
        QCOMPARE(QThread::currentThread(), thread());
        lists << ports;
    });
    lister.List();
    // A second request while the first is pending must not start another listing; the count of 1
    // further down proves it.
    lister.List();
    QVERIFY(lister.Listing());
    // Nothing arrives while List runs; delivery needs the event loop, which only QTRY_COMPARE
    // spins.
    QVERIFY(lists.isEmpty());
    QTRY_COMPARE(lists.size(), 1);
    QCOMPARE(lists.first().first().device, QString("/dev/ttyUSB7"));
    QCOMPARE(listings.load(), 1);
    QVERIFY(listed_on.load() != nullptr && listed_on.load() != thread());
    // Once the list is delivered, Listing is false again, so the next List starts a fresh listing
    // and the count reaches 2.
    QVERIFY(!lister.Listing());
    lister.List();
    QTRY_COMPARE(lists.size(), 2);
    QCOMPARE(listings.load(), 2);
}

// This supplies main() with a QCoreApplication and no GUI, which is enough for these tests.
QTEST_GUILESS_MAIN(tst_lost_board)
#include "tst_lost_board.moc"
