// The windows from the keyboard: the log tools reached from the log box, focus shown on every
// control, and the program's version, in the window and on the command line.
#include "Rendered_Text.h"
#include "Temporary_Home.h"
#include "tst_main_window_fixture.h"

#include "APP/HexUploaderWindow_Form.h"

#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QToolTip>

using namespace fixture;

namespace {

// KOLVANE_VERSION is a string-literal macro joined into this text at compile time. The logos' tool
// tips and the --version output are both compared with it.
const QString PROGRAM_AND_VERSION = QStringLiteral("Kolvane PPC Control " KOLVANE_VERSION);

// The pixels in the focus colour's orange, whether drawn as it is (a border) or shaded by the
// style (the number boxes' outline).
int Orange_Pixels(const QImage &grabbed) {
    // RGB32 drops alpha, so each pixel is judged only by the colour it was drawn in.
    const QImage image = grabbed.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, y));
            // A pixel counts when its hue is 25–40, its saturation is above 150 and its value is
            // above 120. For example, (255,165,0) has hue 38, saturation 255 and value 255, so it
            // counts. Greys have hue -1 and never count.
            count += pixel.hsvHue() >= 25 && pixel.hsvHue() <= 40 && pixel.hsvSaturation() > 150 &&
                             pixel.value() > 120
                         ? 1
                         : 0;
        }
    }
    return count;
}

// True only while all three log tools are shown. The tests use it to prove that no focus change or
// pointer leave hides them.
bool Log_Tools_Visible(UI_MainWindow &ui) {
    return ui.clear_button->isVisible() && ui.verbose_button->isVisible() &&
           ui.export_button->isVisible();
}

// Sends Tab to whichever widget holds focus, so focus moves one step along the window's tab chain.
void Tab_From_Focus() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

} // namespace

class tst_keyboard : public QObject {
    Q_OBJECT
private slots:
    void log_tools_follow_the_log_box();
    void log_tools_stay_when_the_pointer_goes();
    void focus_is_visible_on_every_control();
    void every_tab_stop_shows_focus_both_ways_data();
    void every_tab_stop_shows_focus_both_ways();
    void log_shortcuts_data();
    void log_shortcuts();
    void connection_and_sweep_shortcuts();
    void logos_name_the_version();
    void command_line_answers_without_a_window_data();
    void command_line_answers_without_a_window();
};

// The log tools stand under the log all the time; from the keyboard they
// follow the log box.
void tst_keyboard::log_tools_follow_the_log_box() {
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    mw.show();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    QVERIFY(Log_Tools_Visible(ui));

    // Tabbing through the window reaches the log box.
    ui.connect_button->setFocus(Qt::TabFocusReason);
    // Capped at 30 Tabs. If the log box is never reached, the QCOMPARE below fails instead of
    // looping forever.
    for (int i = 0; i < 30 && QApplication::focusWidget() != ui.logbox_textedit; ++i) {
        Tab_From_Focus();
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui.logbox_textedit));
    QVERIFY(Log_Tools_Visible(ui));

    // On to Clear, Verbose and Export in the order they stand.
    const QList<QWidget *> tools = {ui.clear_button, ui.verbose_button, ui.export_button};
    // Each Tab after the log box must land on the next tool in this list's order, with all tools
    // still visible.
    for (QWidget *tool : tools) {
        Tab_From_Focus();
        QCOMPARE(QApplication::focusWidget(), tool);
        QVERIFY(Log_Tools_Visible(ui));
    }

    // Space presses the focused tool: Verbose turns verbose mode on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui.verbose_button));
    QTest::keyClick(ui.verbose_button, Qt::Key_Space);
    // The selected stylesheet on the Verbose button is how verbose mode shows as on.
    QCOMPARE(ui.verbose_button->styleSheet(),
             QString::fromUtf8(UI_Header::LOGBOX_BUTTON_SELECTED_STYLE));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui.clear_button));
    mw.Logbox_Append(QStringLiteral("a line to clear"), Qt::black);
    QTest::keyClick(ui.clear_button, Qt::Key_Space);
    // The appended line must be gone after Space on Clear, so the log box's text is empty.
    QVERIFY(ui.logbox_textedit->toPlainText().isEmpty());

    // Leaving the log box and its tools leaves them where they are.
    ui.connect_button->setFocus(Qt::TabFocusReason);
    QVERIFY(Log_Tools_Visible(ui));
    mw.close();
}

void tst_keyboard::log_tools_stay_when_the_pointer_goes() {
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    mw.show();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    ui.logbox_textedit->setFocus(Qt::MouseFocusReason);
    QEvent leave(QEvent::Leave);
    // Leave events sent to the frame and to the text edit stand for the pointer moving away. The
    // tools must still be shown afterwards.
    QApplication::sendEvent(ui.logbox_frame, &leave);
    QApplication::sendEvent(ui.logbox_textedit, &leave);
    QVERIFY(Log_Tools_Visible(ui));
    // A click on a tool leaves the focus where it was.
    QTest::mouseClick(ui.clear_button, Qt::LeftButton);
    // The click runs Clear, but the check requires that focus stays on the log box.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui.logbox_textedit));
    mw.close();
}

// Each control, focused, shows the orange focus border, which it does not show otherwise.
void tst_keyboard::focus_is_visible_on_every_control() {
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    mw.show();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    // Inputs are enabled first, because a disabled widget cannot take focus and so could not show
    // the border.
    mw.Enable_Inputs(true);
    QList<QWidget *> controls = {ui.connect_button,  ui.sweep_button,    ui.hex_button,
                                 ui.fs_vout_spinbox, ui.vout_in_spinbox, ui.ppc_in_spinbox,
                                 ui.logbox_textedit};
    const auto check = [](const QList<QWidget *> &widgets) {
        for (QWidget *control : widgets) {
            const QString name = control->objectName() + QLatin1Char(' ') +
                                 QString::fromUtf8(control->metaObject()->className());
            // Cleared first because the window gives its first control focus on showing. Without
            // this, the "before" grab could already hold orange.
            control->clearFocus(); // a window gives its first control the focus
            QVERIFY2(!control->hasFocus(), qPrintable(name));
            const int before = Orange_Pixels(control->grab().toImage());
            control->setFocus(Qt::TabFocusReason);
            QVERIFY2(control->hasFocus(), qPrintable(name));
            const int after = Orange_Pixels(control->grab().toImage());
            // Nothing orange without focus, and more orange pixels than width plus height with it.
            // A 40×40 button, for example, needs over 80, about half its perimeter.
            QVERIFY2(before == 0 && after > control->width() + control->height(),
                     qPrintable(QStringLiteral("%1: %2 then %3").arg(name).arg(before).arg(after)));
            control->clearFocus();
        }
    };
    check(controls);
    // A failing QVERIFY2 returns only from the lambda, so the failure is checked here to stop the
    // test.
    if (QTest::currentTestFailed())
        return;
    check({ui.clear_button, ui.verbose_button, ui.export_button});
    if (QTest::currentTestFailed())
        return;
    mw.Enable_Inputs(false);

    PortWindow_Form *port_window = Open_Port_Window(mw);
    QVERIFY(port_window);
    QVERIFY(QTest::qWaitForWindowActive(port_window));
    check({port_window->ui_port->port_combobox, port_window->ui_port->connect_button});
    port_window->close();

    QTest::mouseClick(ui.hex_button, Qt::LeftButton);
    HexUploaderWindow_Form *uploader = nullptr;
    // Scans the top-level widgets for a visible uploader window opened by the hex button. If
    // several are visible, the last one found is kept.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *w = qobject_cast<HexUploaderWindow_Form *>(top); w && w->isVisible())
            uploader = w;
    }
    QVERIFY(uploader);
    QVERIFY(QTest::qWaitForWindowActive(uploader));
    check({uploader->ui_hex->target_combobox, uploader->ui_hex->cli_line_edit,
           uploader->ui_hex->cli_button});
    uploader->close();
    mw.close();
}

void tst_keyboard::every_tab_stop_shows_focus_both_ways_data() {
    QTest::addColumn<bool>("connected_look");
    QTest::newRow("as it starts") << false;
    QTest::newRow("as when connected") << true;
}

// Round the window with Tab, then back with Shift+Tab: every stop shows the
// orange focus border, and the log tools are among the stops either way.
void tst_keyboard::every_tab_stop_shows_focus_both_ways() {
    QFETCH(bool, connected_look);
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    mw.show();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    if (connected_look) {
        mw.Enable_Inputs(true);
    }
    const QList<QWidget *> tools = {ui.clear_button, ui.verbose_button, ui.export_button};
    // The same walk is made forward with Tab and then backward with Shift+Tab, each starting from
    // the connect button.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        ui.connect_button->setFocus(Qt::TabFocusReason);
        QList<QWidget *> stops;
        // The walk stops at the first widget already seen or after 40 stops. Every stop reached
        // must show more orange pixels than its width plus height.
        while (stops.size() < 40 && !stops.contains(QApplication::focusWidget())) {
            QWidget *stop = QApplication::focusWidget();
            QVERIFY(stop);
            stops << stop;
            const int orange = Orange_Pixels(stop->grab().toImage());
            QVERIFY2(orange > stop->width() + stop->height(),
                     qPrintable(QStringLiteral("%1 %2: %3 orange pixels")
                                    .arg(stop->objectName(),
                                         QString::fromUtf8(stop->metaObject()->className()))
                                    .arg(orange)));
            // Backtab is sent with Shift, as a real Shift+Tab would arrive.
            QTest::keyClick(stop, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        }
        // The first repeated widget must be connect_button, so the stops form one closed cycle
        // that includes the log box and all three tools.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui.connect_button));
        for (QWidget *tool : tools) {
            QVERIFY2(stops.contains(tool), qPrintable(tool->objectName()));
        }
        QVERIFY(stops.contains(ui.logbox_textedit));
    }
    mw.close();
}

void tst_keyboard::log_shortcuts_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("clear") << QKeySequence(QStringLiteral("Ctrl+L")) << "clear_button";
    QTest::newRow("verbose") << QKeySequence(QStringLiteral("Ctrl+D")) << "verbose_button";
    QTest::newRow("export") << QKeySequence(QStringLiteral("Ctrl+S")) << "export_button";
}

// The log tools' keys work from anywhere in the window, and their tool tips
// name them.
void tst_keyboard::log_shortcuts() {
    QFETCH(QKeySequence, key);
    QFETCH(QString, button);
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    mw.show();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    int asked = 0;
    // The file chooser is replaced: it counts each ask and returns an empty name, so Export opens
    // no dialog and writes nothing.
    mw.save_file_name = [&](QString *) {
        ++asked;
        return QString();
    };
    mw.Logbox_Append(QStringLiteral("a line"), Qt::black);
    // Focus is moved away from the log box to show that the shortcuts work from anywhere in the
    // window.
    ui.connect_button->setFocus(Qt::TabFocusReason);
    QTest::keySequence(&mw, key);
    const QString text = Log_Texts(mw).join(QLatin1Char('\n'));
    // Only Clear empties the log. Only Verbose adds its line. Only Export asks for a file name,
    // and it asks once.
    QCOMPARE(text.isEmpty(), button == "clear_button");
    QCOMPARE(text.contains(QStringLiteral("-- Activated Verbose Mode --")),
             button == "verbose_button");
    QCOMPARE(asked, button == "export_button" ? 1 : 0);
    const QMap<QString, QAbstractButton *> tools = {{"clear_button", ui.clear_button},
                                                    {"verbose_button", ui.verbose_button},
                                                    {"export_button", ui.export_button}};
    QAbstractButton *tool = tools.value(button);
    QVERIFY(tool);
    // The tool tip must end with the key in native text, for example " (Ctrl+L)".
    QVERIFY(tool->toolTip().endsWith(
        QStringLiteral(" (%1)").arg(key.toString(QKeySequence::NativeText))));
    mw.close();
}

// Connect opens the port window; with a board, sweep and stop and
// disconnect go by their keys, each only while its button could be pressed.
void tst_keyboard::connection_and_sweep_shortcuts() {
    FakeBoard board;
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    mw.show();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    // Not connected: the sweep key does nothing.
    QTest::keySequence(&mw, QKeySequence(QStringLiteral("Ctrl+R")));
    // Without a connection, Ctrl+R must not start a sweep, so no sweep message is logged.
    QCOMPARE(Count_Messages(mw, QStringLiteral("Sweeping PPC Code...")), 0);
    QTest::keySequence(&mw, QKeySequence(QStringLiteral("Ctrl+O")));
    QTRY_VERIFY(Find_Port_Window());
    Find_Port_Window()->close();
    mw.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mw));

    Connect(mw, board);
    if (QTest::currentTestFailed()) {
        return;
    }
    // With auto-answer off, the sweep waits at its first code, so Escape stops it at PPC code 0.
    board.setAutoAnswer(false);
    mw.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    QTest::keySequence(&mw, QKeySequence(QStringLiteral("Ctrl+R")));
    QCOMPARE(Count_Messages(mw, QStringLiteral("Sweeping PPC Code...")), 1);
    QVERIFY(ui.sweep_stop_button->isVisible());
    QTest::keyClick(&mw, Qt::Key_Escape);
    QTRY_VERIFY(ui.sweep_button->isVisible());
    QCOMPARE(Count_Messages(mw, QStringLiteral("Sweep stopped at PPC code 0.")), 1);
    // Ctrl+Shift+O disconnects. The message is awaited with QTRY because it comes only after the
    // port closes.
    QTest::keySequence(&mw, QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    // Said once the port is closed, off the window's thread.
    QTRY_COMPARE(Count_Messages(mw, DISCONNECTED), 1);
    QVERIFY(ui.connect_button->isVisible());
    QVERIFY(ui.connect_button->toolTip().endsWith(QStringLiteral(" (Ctrl+O)")));
    QVERIFY(ui.disconnect_button->toolTip().endsWith(QStringLiteral(" (Ctrl+Shift+O)")));
    QVERIFY(ui.sweep_button->toolTip().endsWith(QStringLiteral(" (Ctrl+R)")));
    QVERIFY(ui.sweep_stop_button->toolTip().endsWith(QStringLiteral(" (Esc)")));
    mw.close();
}

void tst_keyboard::logos_name_the_version() {
    // The version must be three dot-separated numbers, for example 1.4.2.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                .match(QStringLiteral(KOLVANE_VERSION))
                .hasMatch());
    MainWindow_Form mw;
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    for (QWidget *logo : {static_cast<QWidget *>(mw.ui_main->ppc_logo),
                          static_cast<QWidget *>(mw.ui_main->halvern_logo)}) {
        QCOMPARE(logo->toolTip(), PROGRAM_AND_VERSION);
        // Shows the logo's tool tip at its centre and returns the tip widget, or null, which the
        // next check rejects.
        QWidget *tip = rendered::Show_Tool_Tip(logo, logo->rect().center());
        QVERIFY(tip);
        QCOMPARE(qobject_cast<QLabel *>(tip)->text(), PROGRAM_AND_VERSION);
        const rendered::Ink ink = rendered::Read_Ink(tip->grab().toImage());
        // The tip's background must be light, with qGray above 200, and Read_Ink must find more
        // than 20 ink pixels on it.
        QVERIFY2(qGray(ink.background.rgb()) > 200, qPrintable(ink.background.name()));
        QVERIFY(ink.pixels > 20);
        QToolTip::hideText();
    }
    mw.close();
}

void tst_keyboard::command_line_answers_without_a_window_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected"); // a pattern for the whole output
    QTest::addColumn<int>("status");
    // Escaped so the dots in the version match literally. The whole of standard output must be
    // exactly this one line.
    const QString version = QRegularExpression::escape(PROGRAM_AND_VERSION + QLatin1Char('\n'));
    // The usage line comes first, then -h/--help, -v/--version and --open <FILE> in that order,
    // with anything in between.
    const QString help =
        QStringLiteral("^Usage: \\S*kolvane-ppc-control \\[options\\] \\[FILE…\\]\\n(.|\\n)*-h, "
                       "--help(.|\\n)*-v, --version(.|\\n)*--open <FILE>(.|\\n)*$");
    QTest::newRow("--version") << "--version"
                               << "^" + version + "$" << 0;
    QTest::newRow("-v") << "-v"
                        << "^" + version + "$" << 0;
    QTest::newRow("--help") << "--help" << help << 0;
    QTest::newRow("-h") << "-h" << help << 0;
    QTest::newRow("--help-all") << "--help-all" << help << 0;
    // Refused with the usage on standard error, and nothing on standard output.
    QTest::newRow("--bogus") << "--bogus"
                             << "^$" << 2;
    QTest::newRow("--port X") << "--port=/dev/ttyS0"
                              << "^$" << 2;
    QTest::newRow("a stray argument") << "now"
                                      << "^$" << 2;
}

// With no display to open, the program still answers and ends; opening a window would fail.
void tst_keyboard::command_line_answers_without_a_window() {
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QFETCH(int, status);
    const QString build = qEnvironmentVariable(
        "KOLVANE_BUILD_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const QString program = build + QStringLiteral("/kolvane-ppc-control");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // With both display variables removed and xcb forced, any attempt to open a window cannot
    // connect. These options must therefore be answered before any window is made.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(program, {option});
    QVERIFY(process.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    QVERIFY2(QRegularExpression(expected).match(out).hasMatch(), qPrintable(out));
    // A refusal must start standard error with the program's name and include the usage.
    if (status != 0) {
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.startsWith("kolvane-ppc-control: ") && err.contains("Usage: "),
                 qPrintable(err));
    }
}

int main(int argc, char **argv) {
    // Defaults to the offscreen platform so the window tests run without a display, unless the
    // caller has already chosen a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Temporary_Home home;
    QApplication app(argc, argv);
    tst_keyboard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keyboard.moc"
