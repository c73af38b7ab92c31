// The window's PPC writes without a window: what the chip is known to hold
// after each kind of answer, the sentence a failed write gives, and the code
// written back after a sweep; on a fake board's real port.

#include "Evaluation/PPC_Writer.h"
#include "MW/Frame_Protocol_Parser.h"
#include "Session_Fixture.h"

#include <QSignalSpy>
#include <QtTest>

class tst_ppc_writer : public QObject, private Session_Fixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chip_follows_the_answers_data();
    void chip_follows_the_answers();
    void sweep_leaves_the_chip_where_it_was();
};

void tst_ppc_writer::init() {
    QVERIFY(Set_Up());
    QVERIFY(Open());
}

void tst_ppc_writer::cleanup() {
    Tear_Down();
}

void tst_ppc_writer::chip_follows_the_answers_data() {
    QTest::addColumn<QString>("board_kind"); // how the board takes the second write, of code 40
    QTest::addColumn<int>("code");           // what the chip is known to hold then
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("failure"); // the red line, empty for none
    QTest::newRow("acknowledged") << "answers" << 40 << true << "";
    QTest::newRow("error answer")
        << "error" << 20 << true
        << "PPC code 40 not applied: the board answered with error 0x03; the chip keeps code 20.";
    QTest::newRow("no answer")
        << "silent" << 20 << false
        << "PPC code 40 not confirmed: no answer within 0.3 s; the chip's code is not known.";
}

// Code 20 is acknowledged first; code 40 then meets the board's answer.
void tst_ppc_writer::chip_follows_the_answers() {
    QFETCH(QString, board_kind);
    QFETCH(int, code);
    QFETCH(bool, confirmed);
    QFETCH(QString, failure);
    session->Set_Answer_Timeout_Ms(300);
    PPC_Writer writer(*session);
    writer.Reset();
    QCOMPARE(writer.Chip().Code(), -1);
    QList<int> acknowledged; // the codes of the answers
    connect(&writer, &PPC_Writer::acknowledged, this,
            [&](const Response_Record &record) { acknowledged << record.manual_data; });
    QSignalSpy failed(&writer, &PPC_Writer::failed);
    QSignalSpy boxes_back(&writer, &PPC_Writer::boxes_back);
    QSignalSpy written(&writer, &PPC_Writer::written);
    writer.Write(20);
    QTRY_COMPARE(acknowledged, QList<int>{20});
    QCOMPARE(writer.Chip().Code(), 20);

    if (board_kind == QLatin1String("error")) {
        board->setErrorByte(0x03);
    } else if (board_kind == QLatin1String("silent")) {
        board->setAutoAnswer(false);
    }
    writer.Write(40);
    QTRY_COMPARE(written.count(), 2);
    QCOMPARE(writer.Chip().Waiting(), 40);
    if (failure.isEmpty()) {
        QTRY_COMPARE(acknowledged, (QList<int>{20, 40}));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QCOMPARE(failed.first().first().toString(), failure);
        // The boxes go back to what the chip holds.
        QCOMPARE(boxes_back.count(), 1);
        QCOMPARE(boxes_back.first().first().toInt(), 20);
        QCOMPARE(acknowledged, QList<int>{20});
    }
    QCOMPARE(writer.Chip().Code(), code);
    QCOMPARE(writer.Chip().Confirmed(), confirmed);
    QCOMPARE(writer.Chip().Waiting(), -1);
}

// After a sweep the chip's code before it is written back, and told.
void tst_ppc_writer::sweep_leaves_the_chip_where_it_was() {
    PPC_Writer writer(*session);
    writer.Reset();
    writer.Write(77);
    QTRY_COMPARE(writer.Chip().Code(), 77);

    Sweep_Run sweep(*session);
    sweep.Set_Range(0, 9);
    QSignalSpy finished(&sweep, &Sweep_Run::finished);
    writer.Sweep_Started(5); // the boxes wish 5; the chip holds 77
    sweep.Start();
    QVERIFY(finished.wait(10000));
    for (const Sweep_Run::Result &row : sweep.results()) {
        writer.Swept(row.code);
    }
    writer.Sweep_Ended(sweep.results(), sweep.outcome());
    QCOMPARE(writer.Chip().Code(), 9);

    QSignalSpy restored(&writer, &PPC_Writer::restored);
    QSignalSpy boxes_back(&writer, &PPC_Writer::boxes_back);
    board->clearReceived();
    writer.Write_Back();
    QVERIFY(restored.wait(5000));
    QCOMPARE(restored.first().first().toInt(), 77);
    QCOMPARE(writer.Chip().Code(), 77);
    QCOMPARE(boxes_back.first().first().toInt(), 77);
    QCOMPARE(board->receivedFrames().size(), 1);
    QCOMPARE(board->receivedFrames().first(),
             FakeBoard::frame(Frame_Protocol_Parser::CMD_PPC_WRITE, 0, 77));
}

QTEST_GUILESS_MAIN(tst_ppc_writer)
#include "tst_ppc_writer.moc"
