// The connection's course without a window: connect, lose the board, wait
// for it and take only the same board back, disconnect; on fake boards'
// real ports, with the port listing under the test's control.

#include "APP/APP_Wrapper.h"
#include "Evaluation/Board_Connection.h"
#include "Evaluation/Board_Session.h"
#include "FakeBoard.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <mutex>

class tst_board_connection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lost_board_is_taken_back_only_as_itself();
    void disconnect_ends_what_is_under_way();

private:
    // What the next listings give; read on the listing thread.
    struct Ports {
        std::mutex lock;
        Port_List list;
        void Set(Port_List ports) {
            const std::lock_guard<std::mutex> hold(lock);
            list = std::move(ports);
        }
        Port_List Get() {
            const std::lock_guard<std::mutex> hold(lock);
            return list;
        }
    };
    // Opens port through the connection and runs the handshake as the
    // window does once opened() came.
    bool Connect(const QString &port);
    QStringList Said() const;

    std::shared_ptr<Ports> ports;
    std::unique_ptr<APP_Wrapper> link;
    std::unique_ptr<Board_Session> session;
    std::unique_ptr<Board_Connection> connection;
    std::unique_ptr<QSignalSpy> said;
};

namespace {
Port_Descriptor Port(const QString &device, const QString &serial) {
    return {device, QStringLiteral("USB serial"), QStringLiteral("Maker"), serial};
}
} // namespace

void tst_board_connection::initTestCase() {
    Board_Session::Set_Default_Settle_Ms(0);
}

void tst_board_connection::init() {
    ports = std::make_shared<Ports>();
    link = std::make_unique<APP_Wrapper>(DEV_PERIPH_UART);
    session = std::make_unique<Board_Session>(*link);
    const std::shared_ptr<Ports> listed = ports;
    connection = std::make_unique<Board_Connection>(*session, [listed] { return listed->Get(); });
    connect(session.get(), &Board_Session::port_lost, connection.get(),
            &Board_Connection::Port_Lost);
    connect(session.get(), &Board_Session::version, connection.get(), [this](int a, int b, int c) {
        connection->Version_Known(QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c));
    });
    connect(connection.get(), &Board_Connection::opened, session.get(),
            &Board_Session::Read_Version);
    said = std::make_unique<QSignalSpy>(connection.get(), &Board_Connection::said);
}

void tst_board_connection::cleanup() {
    said.reset();
    connection.reset();
    session->Close();
    session.reset();
    link->APP_Teardown();
    link.reset();
}

bool tst_board_connection::Connect(const QString &port) {
    QSignalSpy version(session.get(), &Board_Session::version);
    return connection->Connect_To(port) && version.wait(5000);
}

QStringList tst_board_connection::Said() const {
    QStringList lines;
    for (const QList<QVariant> &line : *said) {
        lines << line.at(0).toString();
    }
    return lines;
}

// The adapter is known by its serial number once connected. Lost, it is
// waited for; another adapter on its path is left alone, and the same one
// under a new path is connected to and told of after its handshake.
void tst_board_connection::lost_board_is_taken_back_only_as_itself() {
    FakeBoard first;
    FakeBoard second;
    FakeBoard stranger;
    QVERIFY(first.isValid() && second.isValid() && stranger.isValid());
    for (FakeBoard *board : {&first, &second, &stranger}) {
        board->setAutoAnswer(true);
    }
    const QString serial = QStringLiteral("A1B2");
    ports->Set({Port(first.portPath(), serial)});
    QVERIFY(Connect(first.portPath()));
    QTRY_COMPARE(connection->Serial_Number(), serial);

    QSignalSpy waiting(connection.get(), &Board_Connection::waiting_for_board);
    QSignalSpy opened(connection.get(), &Board_Connection::opened);
    // Another adapter takes the lost one's path; the lost one is not back yet.
    ports->Set({Port(stranger.portPath(), QStringLiteral("C3D4"))});
    first.hangUp();
    QVERIFY(waiting.wait(5000));
    QVERIFY(!session->Is_Open());
    QVERIFY(connection->Waiting_For_Board());
    QVERIFY(
        Said().contains(QStringLiteral("The board was lost (unplugged or stopped answering).")));
    QVERIFY(Said().contains(QStringLiteral("Waiting for the board on %1 (adapter serial number "
                                           "A1B2, on any port) to come back (Disconnect stops "
                                           "waiting).")
                                .arg(first.portPath())));
    // Two looks find only the stranger: nothing is opened.
    QTest::qWait(2 * Board_Connection::LOOK_INTERVAL_MS + 200);
    QCOMPARE(opened.count(), 0);

    // The same adapter under a new path.
    QSignalSpy version(session.get(), &Board_Session::version);
    ports->Set(
        {Port(stranger.portPath(), QStringLiteral("C3D4")), Port(second.portPath(), serial)});
    QVERIFY(version.wait(5000));
    QCOMPARE(session->Port(), second.portPath());
    QVERIFY(!connection->Waiting_For_Board());
    QCOMPARE(Said().last(), QStringLiteral("Board back on %1 (adapter serial number A1B2): "
                                           "reconnected, firmware version 1.2.3.")
                                .arg(second.portPath()));
    QCOMPARE(stranger.receivedFrames().size(), 0);
}

// Disconnect ends a wait for a lost board at once; with the port open, the
// writers are told before the port closes, and it is said once closed.
void tst_board_connection::disconnect_ends_what_is_under_way() {
    FakeBoard board;
    QVERIFY(board.isValid());
    board.setAutoAnswer(true);
    ports->Set({Port(board.portPath(), QString())});
    QVERIFY(Connect(board.portPath()));

    QStringList order;
    connect(connection.get(), &Board_Connection::closing, this, [&] {
        order << QStringLiteral("closing");
        QVERIFY(session->Is_Open());
    });
    connect(connection.get(), &Board_Connection::disconnected, this, [&] {
        order << QStringLiteral("disconnected");
        QVERIFY(!session->Is_Open());
        QVERIFY(!session->Is_Closing());
    });
    QSignalSpy ended(connection.get(), &Board_Connection::close_ended);
    connection->Disconnect();
    QCOMPARE(order, QStringList{"closing"}); // the close runs off this thread
    QVERIFY(ended.wait(5000));
    QCOMPARE(order, (QStringList{"closing", "disconnected"}));
    QCOMPARE(Said().last(), QStringLiteral("-- Successfully Disconnected to Device --"));

    // Lost, and waited for on its path (no serial number): Disconnect ends
    // the wait, and no later look opens the port.
    QVERIFY(Connect(board.portPath()));
    QSignalSpy waiting(connection.get(), &Board_Connection::waiting_for_board);
    ports->Set({});
    board.hangUp();
    QVERIFY(waiting.wait(5000));
    order.clear();
    connection->Disconnect();
    QCOMPARE(order, QStringList{"disconnected"});
    QVERIFY(!connection->Waiting_For_Board());
    QCOMPARE(Said().last(),
             QStringLiteral("Stopped waiting for the board on %1.").arg(board.portPath()));
    QSignalSpy opens(session.get(), &Board_Session::open_finished);
    ports->Set({Port(board.portPath(), QString())});
    QTest::qWait(2 * Board_Connection::LOOK_INTERVAL_MS + 200);
    QCOMPARE(opens.count(), 0);
}

QTEST_GUILESS_MAIN(tst_board_connection)
#include "tst_board_connection.moc"
