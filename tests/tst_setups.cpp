// Named setups: kept in the settings store, found again by the adapter's
// serial number, and taken by kolvane-ppc --setup, where an option given on
// the command line wins.
#include "Cli_Run.h"
#include "Temporary_Home.h"
#include "tst_main_window_fixture.h"

#include "APP/Setup_Menu.h"
#include "APP/Status_Line.h"
#include "Evaluation/Setup_Store.h"

#include <QInputDialog>
#include <QMenu>
#include <QtTest>

using namespace cli_run;
using namespace fixture;

class tst_setups : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void kept_and_recent();
    void port_by_serial_number();
    void command_line_takes_the_setup_data();
    void command_line_takes_the_setup();
    void command_line_refuses_a_setup_it_cannot_use_data();
    void command_line_refuses_a_setup_it_cannot_use();
    void window_saves_and_opens_a_setup();
};

// Each row pairs a name with whether the store accepts it; "too long" shows that a name of 65
// characters is refused.
void tst_setups::names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << "bench 2, 12 V" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
    QTest::newRow("leading space") << " bench" << false;
    QTest::newRow("nests a group") << "bench/12V" << false;
    QTest::newRow("backslash") << "bench\\12V" << false;
    QTest::newRow("control character") << "bench\n" << false;
    QTest::newRow("too long") << QString(65, QLatin1Char('x')) << false;
}

// A single call settles each case: Save returns true, leaves the error empty and lists the name
// only for an accepted name. An accepted name is removed again, so the next row starts from a
// store without it.
void tst_setups::names() {
    QFETCH(QString, name);
    QFETCH(bool, taken);
    Setup_Store::Setup setup;
    setup.name = name;
    setup.port = QStringLiteral("/dev/ttyUSB0");
    QString error;
    QCOMPARE(Setup_Store::Save(setup, &error), taken);
    // A refused name must come with a message, and an accepted one with none.
    QCOMPARE(error.isEmpty(), taken);
    QCOMPARE(Setup_Store::Names().contains(name), taken);
    if (taken) {
        QVERIFY(Setup_Store::Remove(name));
    }
}

// Every field set on "lab" must come back unchanged from Load, while "bench" sets only its name
// and port.
void tst_setups::kept_and_recent() {
    Setup_Store::Setup lab;
    lab.name = QStringLiteral("lab");
    lab.port = QStringLiteral("/dev/ttyUSB3");
    lab.port_serial = QStringLiteral("A50285BI");
    lab.full_scale = 12.5;
    lab.max_vout = 10;
    lab.timeout_s = 0.5;
    lab.verbose = true;
    Setup_Store::Setup bench;
    bench.name = QStringLiteral("bench");
    bench.port = QStringLiteral("/dev/ttyACM0");
    QVERIFY(Setup_Store::Save(lab, nullptr));
    QVERIFY(Setup_Store::Save(bench, nullptr));
    const std::optional<Setup_Store::Setup> back = Setup_Store::Load(QStringLiteral("lab"));
    QVERIFY(back);
    QCOMPARE(back->port, lab.port);
    QCOMPARE(back->port_serial, lab.port_serial);
    QCOMPARE(back->full_scale, lab.full_scale);
    QCOMPARE(back->max_vout, lab.max_vout);
    QCOMPARE(back->timeout_s, lab.timeout_s);
    QCOMPARE(back->verbose, true);
    // What was not set stays unset, not 0.
    const std::optional<Setup_Store::Setup> plain = Setup_Store::Load(QStringLiteral("bench"));
    QVERIFY(plain && !plain->full_scale && !plain->max_vout && !plain->timeout_s);
    // Recent lists the latest first: "bench" was saved after "lab", so it leads until Note_Used
    // moves "lab" ahead, and Remove drops a name from Recent as well as from the store.
    QCOMPARE(Setup_Store::Recent(), QStringList({"bench", "lab"}));
    Setup_Store::Note_Used(QStringLiteral("lab"));
    QCOMPARE(Setup_Store::Recent(), QStringList({"lab", "bench"}));
    QVERIFY(Setup_Store::Remove(QStringLiteral("lab")));
    QVERIFY(!Setup_Store::Load(QStringLiteral("lab")));
    QCOMPARE(Setup_Store::Recent(), QStringList({"bench"}));
    QVERIFY(Setup_Store::Remove(QStringLiteral("bench")));
}

// Port_Now finds the adapter by its serial number, not by the stored path, so a device that moved
// from ttyUSB0 to ttyUSB1 is still found.
void tst_setups::port_by_serial_number() {
    Setup_Store::Setup setup;
    setup.name = QStringLiteral("lab");
    setup.port = QStringLiteral("/dev/ttyUSB0");
    setup.port_serial = QStringLiteral("A50285BI");
    Port_Descriptor other;
    other.device = QStringLiteral("/dev/ttyUSB0");
    other.serial_number = QStringLiteral("FT000001");
    Port_Descriptor moved;
    moved.device = QStringLiteral("/dev/ttyUSB1");
    moved.serial_number = QStringLiteral("A50285BI");
    QString error;
    // The adapter under its new name; another adapter on the old path is not it.
    QCOMPARE(Setup_Store::Port_Now(setup, {other, moved}, &error), QString("/dev/ttyUSB1"));
    // With only a foreign adapter present, the result is an empty string and the error names both
    // the serial number and the last known path.
    QCOMPARE(Setup_Store::Port_Now(setup, {other}, &error), QString());
    QCOMPARE(error, QString("setup \"lab\": its adapter (serial number A50285BI, last on "
                            "/dev/ttyUSB0) is not plugged in"));
    // Without a serial number the saved path is returned as it is, even when no ports are listed
    // at all.
    setup.port_serial.clear();
    QCOMPARE(Setup_Store::Port_Now(setup, {}, &error), QString("/dev/ttyUSB0"));
}

// vout_of_251 is the VOUT1 text expected in the CSV row for code 251; the setup's full scale of 12
// gives "12.000", and --full-scale 24 on the command line gives "24.000".
void tst_setups::command_line_takes_the_setup_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("vout_of_251");
    QTest::newRow("the setup's full scale") << QStringList{} << "12.000";
    QTest::newRow("overridden on the command line")
        << QStringList{"--full-scale", "24"} << "24.000";
}

void tst_setups::command_line_takes_the_setup() {
    QFETCH(QStringList, options);
    QFETCH(QString, vout_of_251);
    Simulator sim;
    Setup_Store::Setup setup;
    setup.name = QStringLiteral("sim 12 V");
    setup.port = sim.path;
    setup.full_scale = 12;
    QVERIFY(Setup_Store::Save(setup, nullptr));
    // The options of the row come after the setup's name and the sweep's arguments, so the run
    // shows whether an option given there overrides the setup.
    const Run_Result run = Run(QStringList{"--setup", setup.name, "sweep", "--from", "251", "--to",
                                           "251", "--settle", "0"} +
                               options);
    QCOMPARE(run.exit_code, 0);
    // A sweep from 251 to 251 prints a header and one row, so exactly two non-empty lines are
    // expected.
    const QStringList rows = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows.at(1).startsWith(QStringLiteral("251,%1,").arg(vout_of_251)),
             qPrintable(rows.at(1)));
    // The simulator saw exactly one PPC write, of code 251.
    QCOMPARE(sim.Ppc_Writes(), QList<int>({251}));
    // Running a setup from the command line counts as using it, so it moves to the front of
    // Recent.
    QCOMPARE(Setup_Store::Recent().first(), setup.name);
    QVERIFY(Setup_Store::Remove(setup.name));
}

void tst_setups::command_line_refuses_a_setup_it_cannot_use_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    // Exit status 2 is expected for an unknown name; the message then lists the saved setups, and
    // "gone" is the only one saved by this test.
    QTest::newRow("no such setup")
        << "nothing" << 2 << "kolvane-ppc: no setup named \"nothing\"; saved setups: gone";
    // Exit status 4 is expected for a known setup whose adapter's serial number matches no port.
    QTest::newRow("its adapter is gone")
        << "gone" << 4
        << "kolvane-ppc: version: setup \"gone\": its adapter (serial number NOT-THERE-1, last on "
           "/dev/ttyUSB9) is not plugged in";
}

void tst_setups::command_line_refuses_a_setup_it_cannot_use() {
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, line);
    Setup_Store::Setup gone;
    gone.name = QStringLiteral("gone");
    gone.port = QStringLiteral("/dev/ttyUSB9");
    gone.port_serial = QStringLiteral("NOT-THERE-1");
    // "gone" is saved for both rows, including the one that asks for a name that does not exist.
    QVERIFY(Setup_Store::Save(gone, nullptr));
    const Run_Result run = Run({"--setup", name, "version"});
    QCOMPARE(run.exit_code, status);
    QCOMPARE(run.err_lines, QStringList{line});
    QVERIFY(Setup_Store::Remove(gone.name));
}

// Saved in the window through its menu, used by kolvane-ppc, and opened in
// a new window, which takes its values and connects to its port.
void tst_setups::window_saves_and_opens_a_setup() {
    No_Settle_Time();
    FakeBoard board;
    const QString name = QStringLiteral("bench 12 V");
    {
        MainWindow_Form mw;
        QVERIFY(Show_Connected(mw, board));
        Type_Into(mw.ui_main->fs_vout_spinbox, QStringLiteral("12"));
        mw.Status().Set_Vout_Limit(20.0);
        Setup_Menu *menu = mw.Status().Setups();
        QTest::mouseClick(menu, Qt::LeftButton);
        QTRY_VERIFY(menu->Setup_List()->isVisible());
        menu->Setup_List()->actions().first()->trigger(); // Save setup as…
        menu->Setup_List()->hide();
        QInputDialog *dialog = menu->Name_Dialog();
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->setTextValue(name);
        dialog->accept();
        // The log line reports each saved value: full scale 12, limit 20, and a time-out of 1 s
        // with verbose off, since neither was changed.
        QCOMPARE(Log_Texts(mw).last(),
                 QString("Setup \"bench 12 V\" saved: port %1, full scale 12.000 V, VOUT1 limit "
                         "20.000 V, time-out 1 s, not verbose.")
                     .arg(board.portPath()));
        mw.close();
    }
    const Run_Result run =
        Run({"--setup", name, "sweep", "--from", "251", "--to", "251", "--settle", "0"});
    QCOMPARE(run.exit_code, 0);
    // The last output row for code 251 carries 12.000, so the command line took its full scale
    // from the setup saved in the window.
    QVERIFY2(run.out.split('\n', Qt::SkipEmptyParts).last().startsWith("251,12.000,"),
             qPrintable(run.out));

    // Frames already received are counted first, so that only what the new window writes is
    // examined below.
    const int frames_before = board.receivedFrames().size();
    MainWindow_Form fresh;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    // The limit is cleared first, so the check that it is 20 again shows it came from the setup.
    fresh.Status().Set_Vout_Limit(std::nullopt);
    Setup_Menu *menu = fresh.Status().Setups();
    QTest::mouseClick(menu, Qt::LeftButton);
    QAction *recent = nullptr;
    // The loop matches the setup by its entry's text; if several entries matched, the last one
    // would be used.
    for (QAction *action : menu->Setup_List()->actions()) {
        if (action->text() == name) {
            recent = action;
        }
    }
    QVERIFY(recent);
    recent->trigger();
    menu->Setup_List()->hide();
    QCOMPARE(fresh.ui_main->fs_vout_spinbox->value(), 12.0);
    QCOMPARE(fresh.Status().Vout_Limit(), std::optional<double>(20.0));
    // The version label shows the board's firmware only after the handshake over the setup's port,
    // which may take up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(fresh.ui_main->version_label->text(), QString("FW version 1.2.3"),
                              5000);
    QCOMPARE(fresh.Session().Port(), board.portPath());
    // Nothing but the handshake was written by opening it.
    const QList<QByteArray> handshake = board.receivedFrames().mid(frames_before);
    QCOMPARE(handshake.size(), 3);
    // A PPC write is a frame with command 15, so no frame may begin with that frame's first three
    // bytes.
    for (const QByteArray &frame : handshake) {
        QVERIFY(!frame.startsWith(FakeBoard::frame(15, 0, 0).left(3)));
    }
    QVERIFY(Setup_Store::Remove(name));
    fresh.close();
}

// The offscreen platform is used unless one is already set, and the temporary home is created
// before the application and lasts for the whole run.
int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Temporary_Home home;
    QApplication app(argc, argv);
    tst_setups test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_setups.moc"
