/*
 * Tests the static functions of PPC_Calculator: turning a target voltage and a full scale into a
 * code from 0 to 251, turning a code back into a VOUT1 text with three decimals, formatting
 * numbers, and the chart axis, warning label position and word picking that the window uses. Each
 * test slot reads the columns declared by its _data twin through QFETCH, so column names and types
 * must match, and it runs once per row. Nothing here creates widgets or needs an event loop.
 */
#include "Evaluation/PPC_Calculator.h"

#include <QtTest>

#include <clocale>
#include <limits>
#include <string>

class tst_calculator : public QObject {
    Q_OBJECT
private slots:
    void code_from_target_data();
    void code_from_target();
    void vout_from_code_data();
    void vout_from_code();
    void vout_from_code_divides_first_data();
    void vout_from_code_divides_first();
    void three_decimals_data();
    void three_decimals();
    void three_decimals_whatever_the_locale();
    void axis_data();
    void axis();
    void warning_label_point_data();
    void warning_label_point();
    void words();
};

void tst_calculator::code_from_target_data() {
    QTest::addColumn<double>("fs");
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("code");
    // 30.5, 72.5 and 9.5 are ties: they go to the even neighbour.
    QTest::newRow("3 V of 24 V") << 24.0 << 3.0 << 30;
    QTest::newRow("6 V of 24 V") << 24.0 << 6.0 << 62;
    QTest::newRow("7 V of 24 V") << 24.0 << 7.0 << 72;
    QTest::newRow("1 V of 24 V") << 24.0 << 1.0 << 10;
    // At full scale the formula gives 252 − 1 = 251, the top code.
    QTest::newRow("full scale") << 24.0 << 24.0 << 251;
    QTest::newRow("zero clamps to 0") << 24.0 << 0.0 << 0;
    QTest::newRow("above full scale clamps to 251") << 10.0 << 30.0 << 251;
    // 0.05 / 0.1 × 252 − 1 = 125, so small full scales scale the same way.
    QTest::newRow("tiny full scale") << 0.1 << 0.05 << 125;
    // Inputs no box offers still give a code in 0..251.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With a zero full scale, positive targets give 251 and others give 0. NaN anywhere gives 0,
    // and so does inf over inf. A quotient that overflows, as with 1e300 over 1e-300, gives 251.
    QTest::newRow("0 V of full scale 0") << 0.0 << 0.0 << 0;
    QTest::newRow("5 V of full scale 0") << 0.0 << 5.0 << 251;
    QTest::newRow("-5 V of full scale 0") << 0.0 << -5.0 << 0;
    QTest::newRow("negative target") << 24.0 << -3.0 << 0;
    QTest::newRow("negative full scale") << -24.0 << 3.0 << 0;
    QTest::newRow("NaN target") << 24.0 << nan << 0;
    QTest::newRow("NaN full scale") << nan << 3.0 << 0;
    QTest::newRow("infinite target") << 24.0 << inf << 251;
    QTest::newRow("minus infinite target") << 24.0 << -inf << 0;
    QTest::newRow("infinite full scale") << inf << 3.0 << 0;
    QTest::newRow("both infinite") << inf << inf << 0;
    QTest::newRow("huge target") << 1e-300 << 1e300 << 251;
}

void tst_calculator::code_from_target() {
    QFETCH(double, fs);
    QFETCH(double, target);
    QFETCH(int, code);
    QCOMPARE(PPC_Calculator::Compute_PPC(fs, target), code);
}

void tst_calculator::vout_from_code_data() {
    QTest::addColumn<double>("fs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("vout");
    // These texts match fs / 252 × (code + 1) with three decimals: 24 / 252 × 31 = 2.952. Codes
    // above 251 show the full scale.
    QTest::newRow("code 30 of 24 V") << 24.0 << 30 << "2.952";
    QTest::newRow("code 62 of 24 V") << 24.0 << 62 << "6.000";
    QTest::newRow("code 251 is full scale") << 24.0 << 251 << "24.000";
    QTest::newRow("code 255 is full scale") << 24.0 << 255 << "24.000";
    // 0.25 / 252 × 63 is 0.0625 exactly, and that tie goes to the even 0.062.
    QTest::newRow("exact tie 0.0625 goes down") << 0.25 << 62 << "0.062";
    QTest::newRow("code 0 of 0.1 V") << 0.1 << 0 << "0.000";
    QTest::newRow("code 0 is fs / 252") << 25.2 << 0 << "0.100";
}

void tst_calculator::vout_from_code() {
    QFETCH(double, fs);
    QFETCH(int, code);
    QFETCH(QString, vout);
    QCOMPARE(PPC_Calculator::Compute_VOUT(fs, code), vout);
}

// Pairs where FS / 252 times (code + 1) and FS times (code + 1) / 252 land
// on either side of a half thousandth: only the first order gives these texts.
void tst_calculator::vout_from_code_divides_first_data() {
    QTest::addColumn<double>("fs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("vout");
    QTest::newRow("0.105 V, code 5") << 0.105 << 5 << "0.002";
    QTest::newRow("3.15 V, code 178") << 3.15 << 178 << "2.237";
    QTest::newRow("6.146 V, code 8") << 6.146 << 8 << "0.219";
    QTest::newRow("9.198 V, code 148") << 9.198 << 148 << "5.439";
    QTest::newRow("12.222 V, code 42") << 12.222 << 42 << "2.086";
    QTest::newRow("24.318 V, code 194") << 24.318 << 194 << "18.817";
    QTest::newRow("27.335 V, code 161") << 27.335 << 161 << "17.572";
}

void tst_calculator::vout_from_code_divides_first() {
    QFETCH(double, fs);
    QFETCH(int, code);
    QFETCH(QString, vout);
    // The row only tells the orders apart if the other order really differs.
    volatile double product = fs * (code + 1);
    volatile double multiplied_first = product / 252.0;
    QVERIFY(PPC_Calculator::Three_Decimals(multiplied_first) != vout);
    // Only after that check does Compute_VOUT have to give the divide-first text.
    QCOMPARE(PPC_Calculator::Compute_VOUT(fs, code), vout);
}

void tst_calculator::three_decimals_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Both values are sixteenths and exact in binary, so these are true ties.
    QTest::newRow("tie down to even") << 0.0625 << "0.062";
    QTest::newRow("tie up to even") << 0.1875 << "0.188";
    // Stored a little below and above the half: the binary value decides.
    QTest::newRow("1.0005 is below the half") << 1.0005 << "1.000";
    QTest::newRow("2.0005 is above the half") << 2.0005 << "2.001";
    QTest::newRow("whole") << 24.0 << "24.000";
}

void tst_calculator::three_decimals() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(PPC_Calculator::Three_Decimals(value), text);
}

// The labels are read back as numbers, so a decimal comma from the user's
// locale would break the calculator.
void tst_calculator::three_decimals_whatever_the_locale() {
    QTemporaryDir locales;
    QVERIFY(locales.isValid());
    // localedef builds a German locale, whose decimal separator is a comma, inside the temporary
    // directory. LOCPATH makes the C library look for locales there.
    const int built = QProcess::execute(
        QStringLiteral("localedef"),
        {"-i", "de_DE", "-f", "UTF-8", locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the pointer setlocale returns can be overwritten by the next
    // setlocale call.
    const std::string restore = previous ? previous : "C";
    // Exit codes 0 and 1 go on. A process that could not run returns a negative value, and that
    // case is caught when setlocale returns null.
    if (built > 1 || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        qunsetenv("LOCPATH");
        QSKIP("no locale with a decimal comma can be built here");
    }
    // The text is taken while the comma locale is active but compared only after the locale and
    // LOCPATH are restored, because a failing QCOMPARE returns at once.
    const QString text = PPC_Calculator::Three_Decimals(0.0625);
    std::setlocale(LC_NUMERIC, restore.c_str());
    qunsetenv("LOCPATH");
    QCOMPARE(text, QStringLiteral("0.062"));
}

void tst_calculator::axis_data() {
    QTest::addColumn<double>("fs");
    QTest::addColumn<int>("axis_max");
    QTest::addColumn<int>("ticks");
    QTest::newRow("24 V") << 24.0 << 26 << 11;
    QTest::newRow("8.5 V") << 8.5 << 11 << 10;
    QTest::newRow("4 V") << 4.0 << 6 << 7;
    QTest::newRow("0.1 V") << 0.1 << 3 << 3;
    QTest::newRow("30 V") << 30.0 << 32 << 11;
    QTest::newRow("6.5 V") << 6.5 << 9 << 9;
}

void tst_calculator::axis() {
    QFETCH(double, fs);
    QFETCH(int, axis_max);
    QFETCH(int, ticks);
    // In every row the axis maximum is the full scale rounded up, plus 2: 8.5 V gives 9 + 2 = 11
    // and 0.1 V gives 1 + 2 = 3. The tick count is checked against that maximum.
    QCOMPARE(PPC_Calculator::Axis_Max(fs), axis_max);
    QCOMPARE(PPC_Calculator::Axis_Tick_Count(axis_max), ticks);
}

void tst_calculator::warning_label_point_data() {
    QTest::addColumn<double>("fs");
    QTest::addColumn<QPointF>("point");
    // In these rows the label sits at x 20 up to 6 V and at x 240 above it, and y stays 4.5.
    QTest::newRow("6 V") << 6.0 << QPointF(20, 4.5);
    QTest::newRow("6.001 V") << 6.001 << QPointF(240, 4.5);
    QTest::newRow("0.1 V") << 0.1 << QPointF(20, 4.5);
}

void tst_calculator::warning_label_point() {
    QFETCH(double, fs);
    QFETCH(QPointF, point);
    QCOMPARE(PPC_Calculator::Warning_Label_Point(fs), point);
}

void tst_calculator::words() {
    // Words are split at spaces and counted from 0, so index 3 of "PPC Code : 251" is "251". An
    // index past the last word gives an empty string.
    QCOMPARE(PPC_Calculator::Word("PPC Code : 251", 3), QString("251"));
    QCOMPARE(PPC_Calculator::Word("VOUT1 : 24.000 V", 2), QString("24.000"));
    QCOMPARE(PPC_Calculator::Word("VOUT1", 2), QString());
}

// No application object is created, which is enough because no widget is used.
QTEST_APPLESS_MAIN(tst_calculator)
#include "tst_calculator.moc"
