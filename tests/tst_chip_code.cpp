// What the window knows of the chip's code: only acknowledged codes count,
// a write's end is told apart from a later write's, and a sweep leaves the
// code of its last row it can vouch for, in doubt after rows it cannot.

#include "Evaluation/Chip_Code.h"

#include <QtTest>

Q_DECLARE_METATYPE(Sweep_Run::Outcome)
Q_DECLARE_METATYPE(Sweep_Run::Result)

class tst_chip_code : public QObject {
    Q_OBJECT
private slots:
    void writes_and_answers();
    void sweep_end_data();
    void sweep_end();
};

void tst_chip_code::writes_and_answers() {
    Chip_Code chip;
    QCOMPARE(chip.Code(), -1);
    QVERIFY(chip.Confirmed());

    // 41 goes out; 48, asked for meanwhile, replaces the next write.
    const int first = chip.Next_Write();
    chip.Sent(first, 41);
    QCOMPARE(chip.Waiting(), 41);
    QCOMPARE(chip.Code(), -1); // sent is not acknowledged
    QVERIFY(chip.Ended(first));
    chip.Acknowledged(41);
    const int second = chip.Next_Write();
    QVERIFY(second != first);
    chip.Sent(second, 48);
    // An older write that ends now is not the one on its way.
    QVERIFY(!chip.Ended(first));
    QCOMPARE(chip.Waiting(), 48);
    QVERIFY(chip.Ended(second));
    QCOMPARE(chip.Waiting(), -1);
    chip.Acknowledged(48);
    QCOMPARE(chip.Code(), 48);
    QCOMPARE(chip.Earlier(), 41);
    // The same code again keeps the earlier one.
    chip.Acknowledged(48);
    QCOMPARE(chip.Earlier(), 41);

    // Cut off after it went out: the chip may or may not have taken it.
    chip.Sent(chip.Next_Write(), 50);
    chip.In_Doubt();
    chip.Nothing_Waiting();
    QCOMPARE(chip.Code(), 48);
    QVERIFY(!chip.Confirmed());
    QCOMPARE(chip.Waiting(), -1);
    chip.Acknowledged(50);
    QVERIFY(chip.Confirmed());

    chip.Reset();
    QCOMPARE(chip.Code(), -1);
    QCOMPARE(chip.Earlier(), -1);
    QVERIFY(chip.Confirmed());
}

namespace {
Sweep_Run::Result Row(int code, bool answered = true, int error = 0, bool trusted = true) {
    Sweep_Run::Result row;
    row.code = code;
    if (answered && error == 0) {
        row.record = Response_Record{1, 0, code, 0, 0};
    }
    row.error = error;
    row.trusted = trusted;
    return row;
}
} // namespace

void tst_chip_code::sweep_end_data() {
    QTest::addColumn<QVector<Sweep_Run::Result>>("rows");
    QTest::addColumn<Sweep_Run::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("confirmed");
    using O = Sweep_Run::Outcome;
    QTest::newRow("done") << QVector<Sweep_Run::Result>{Row(0), Row(1), Row(2)} << O::Done << 2
                          << true;
    QTest::newRow("stopped") << QVector<Sweep_Run::Result>{Row(0), Row(1)} << O::Stopped << 1
                             << true;
    QTest::newRow("error answer: the chip keeps the code before")
        << QVector<Sweep_Run::Result>{Row(0), Row(1), Row(2, true, 3)} << O::Error_Answer << 1
        << true;
    QTest::newRow("no answer: in doubt")
        << QVector<Sweep_Run::Result>{Row(0), Row(1), Row(2, false)} << O::No_Answer << 1 << false;
    QTest::newRow("rows it cannot vouch for: the last kept one, in doubt")
        << QVector<Sweep_Run::Result>{Row(0), Row(1), Row(2, true, 0, false),
                                      Row(3, true, 0, false)}
        << O::Unexpected << 1 << false;
    QTest::newRow("port lost") << QVector<Sweep_Run::Result>{Row(0)} << O::Port_Lost << 0 << false;
    QTest::newRow("nothing answered keeps the code before")
        << QVector<Sweep_Run::Result>{} << O::Stopped << 40 << true;
}

void tst_chip_code::sweep_end() {
    QFETCH(QVector<Sweep_Run::Result>, rows);
    QFETCH(Sweep_Run::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(bool, confirmed);
    Chip_Code chip;
    chip.Acknowledged(40);
    for (const Sweep_Run::Result &row : rows) {
        if (row.record && row.trusted) {
            chip.Swept(row.code);
        }
    }
    chip.Sweep_Ended(rows, outcome);
    QCOMPARE(chip.Code(), code);
    QCOMPARE(chip.Confirmed(), confirmed);
}

QTEST_GUILESS_MAIN(tst_chip_code)
#include "tst_chip_code.moc"
