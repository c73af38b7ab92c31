#include "Rendered_Text.h"
#include "Temporary_Home.h"
#include "tst_main_window_fixture.h"

#include "Loop_Watch.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QSettings>
#include <QToolTip>

#include <thread>

using namespace fixture;

class tst_port_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void list_is_refreshed_on_every_opening();
    void failed_open_data();
    void failed_open();
    void slow_open_keeps_the_window_turning();
    void escape_closes_data();
    void escape_closes();
    void list_and_tool_tips_are_readable();
    void gone_port_offers_the_nearest_ones();
};

void tst_port_window::initTestCase() {
    No_Settle_Time();
}

void tst_port_window::layout() {
    MainWindow_Form mw;
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Connect to Port"));
    QCOMPARE(window->size(), QSize(260, 140));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->ui_port->connect_button->text(), QString("Connect"));
    QCOMPARE(window->ui_port->port_label->text(), QString("Port :"));
    // Not filled until the list is opened.
    QCOMPARE(window->ui_port->port_combobox->count(), 0);
    window->close();
}

void tst_port_window::list_is_refreshed_on_every_opening() {
    FakeBoard first;
    MainWindow_Form mw;
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    ComboBoxClass *list = window->ui_port->port_combobox;

    List_Ports({first.portPath()});
    QVERIFY(Choose_Port(window, first.portPath()));
    FakeBoard second;
    QCOMPARE(list->findText(second.portPath()), -1);
    List_Ports({first.portPath(), second.portPath()});
    QVERIFY(Choose_Port(window, second.portPath()));
    QVERIFY(list->findText(first.portPath()) >= 0);

    // Every item carries the enumerator's description as its tool tip.
    const Port_List ports =
        mw.adp_uart->APP_Get_Serial_Settings({QStringLiteral("GET"), QStringLiteral("PORTS")})
            .value<Port_List>();
    QCOMPARE(list->count(), ports.size());
    for (int i = 0; i < ports.size(); ++i) {
        QCOMPARE(list->itemText(i), ports.at(i).device);
        QVERIFY(list->itemData(i, Qt::ToolTipRole).toString().startsWith(ports.at(i).description));
    }
    window->close();
}

void tst_port_window::failed_open_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("cause");
    QTest::newRow("list never opened") << false << "no port chosen";
    QTest::newRow("port already open") << true << ": the port is already open";
}

void tst_port_window::failed_open() {
    QFETCH(bool, busy);
    QFETCH(QString, cause);
    FakeBoard board;
    MainWindow_Form mw;
    mw.show();
    if (busy) {
        // A silent board: the window still awaits the version, so its
        // connect button is there to be pressed again.
        PortWindow_Form *first = Port_Window_With(mw, board.portPath());
        QVERIFY(first);
        QTest::mouseClick(first->ui_port->connect_button, Qt::LeftButton);
        QTRY_COMPARE(board.receivedFrames().size(), 1);
    }
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    if (busy) {
        QVERIFY(Choose_Port(window, board.portPath()));
    }
    const int lines_before = Log_Lines(mw).size();
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    // The click returns before the open has ended: the window waits with
    // its button off, and the verdict comes later.
    QVERIFY(window->isVisible());
    QVERIFY(!window->ui_port->connect_button->isEnabled());
    QCOMPARE(Log_Lines(mw).size(), lines_before);
    // No upload may start on a port being opened.
    QVERIFY(!mw.ui_main->hex_button->isEnabled());
    QTRY_VERIFY(!window->isVisible());
    // Nor on the one still open when the second open failed.
    QCOMPARE(mw.ui_main->hex_button->isEnabled(), !busy);
    const QList<Log_Line> lines = Log_Lines(mw);
    QCOMPARE(lines.at(lines.size() - 2).text, CONNECT_ERROR);
    QCOMPARE(lines.last().text, busy ? board.portPath() + cause : cause);
    QCOMPARE(lines.at(lines.size() - 2).colour, QColor(255, 0, 0));
    QCOMPARE(lines.last().colour, QColor(255, 0, 0));
    QVERIFY(!window->isVisible());
    QVERIFY(window->ui_port->connect_button->isEnabled());
    QCOMPARE(mw.ui_main->version_label->text(), QString("No Device Connected"));
    // Nothing more than the first attempt's command went out.
    QCOMPARE(board.receivedFrames().size(), busy ? 1 : 0);
    mw.close();
}

// An open that takes long (here: the port's previous use is still ending on
// another thread) leaves the window turning; the connection follows once the
// port is free.
void tst_port_window::slow_open_keeps_the_window_turning() {
    FakeBoard earlier;
    FakeBoard board;
    MainWindow_Form mw;
    mw.show();
    // The earlier use: its port thread is busy for a while, and its close
    // waits for it on a thread of its own, holding the port meanwhile.
    Serial_Port_Object &port = Serial_Port_Object::instance();
    port.change_settings([&](Serial_Settings &settings) { settings.port = earlier.portPath(); });
    QVERIFY(port.open());
    static constexpr int BUSY_MS = 1500;
    QVERIFY(port.post(
        [](QSerialPort &) { std::this_thread::sleep_for(std::chrono::milliseconds(BUSY_MS)); }));
    std::atomic<bool> closed{false};
    std::thread closer([&] { closed = Serial_Port_Object::instance().close(10000); });
    QTest::qWait(200); // the closer holds the port from here on

    PortWindow_Form *window = Port_Window_With(mw, board.portPath());
    QVERIFY(window);
    board.setAutoAnswer(true);
    const Loop_Watch loop;
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QVERIFY(window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(mw.ui_main->version_label->text(), QString("FW version 1.2.3"),
                              10000);
    closer.join();
    QVERIFY(closed);
    QVERIFY(!window->isVisible());
    // The open did wait for the earlier use, and the window turned meanwhile.
    QVERIFY2(loop.Elapsed_Ms() >= BUSY_MS / 2, qPrintable(QString::number(loop.Elapsed_Ms())));
    QVERIFY2(loop.Longest_Gap_Ms() < 250, qPrintable(QString::number(loop.Longest_Gap_Ms())));
    QVERIFY(earlier.receivedFrames().isEmpty());
    mw.close();
}

void tst_port_window::escape_closes_data() {
    QTest::addColumn<bool>("list_focused");
    QTest::newRow("window") << false;
    QTest::newRow("port list focused") << true;
}

void tst_port_window::escape_closes() {
    QFETCH(bool, list_focused);
    MainWindow_Form mw;
    mw.show();
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget *target = window;
    if (list_focused) {
        window->ui_port->port_combobox->setFocus(Qt::TabFocusReason);
        QVERIFY(window->ui_port->port_combobox->hasFocus());
        target = window->ui_port->port_combobox;
    }
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // Closing this way connects nothing.
    QCOMPARE(mw.ui_main->version_label->text(), QString("No Device Connected"));
    mw.close();
}

// The port list's rows, the chosen one included, and the ports' tool tips show their text
// against a background of their own (the window's sheet once painted the chosen row's text
// white on white and the tips as black boxes).
void tst_port_window::list_and_tool_tips_are_readable() {
    MainWindow_Form mw;
    mw.show();
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    List_Ports({QStringLiteral("/dev/kolvane-test-a"), QStringLiteral("/dev/kolvane-test-b")});
    ComboBoxClass *list = window->ui_port->port_combobox;
    list->showPopup();
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    QVERIFY(list->count() >= 2);
    const int chosen = list->currentIndex();
    const int other = chosen == 0 ? 1 : 0;
    QCOMPARE(view->currentIndex().row(), chosen);

    const QRect chosen_rect = view->visualRect(view->model()->index(chosen, 0));
    const QRect other_rect = view->visualRect(view->model()->index(other, 0));
    const rendered::Ink chosen_ink =
        rendered::Read_Ink(view->viewport()->grab(chosen_rect).toImage());
    const rendered::Ink other_ink =
        rendered::Read_Ink(view->viewport()->grab(other_rect).toImage());
    QVERIFY2(chosen_ink.pixels > 20, qPrintable(list->itemText(chosen)));
    QVERIFY2(other_ink.pixels > 20, qPrintable(list->itemText(other)));
    QVERIFY(chosen_ink.background != other_ink.background); // the choice shows

    QWidget *tip = rendered::Show_Tool_Tip(view->viewport(), other_rect.center());
    QVERIFY(tip);
    QCOMPARE(qobject_cast<QLabel *>(tip)->text(),
             list->itemData(other, Qt::ToolTipRole).toString());
    const rendered::Ink tip_ink = rendered::Read_Ink(tip->grab().toImage());
    QVERIFY2(qGray(tip_ink.background.rgb()) > 200, qPrintable(tip_ink.background.name()));
    QVERIFY(tip_ink.pixels > 20);
    QToolTip::hideText();
    list->hidePopup();
    window->close();
}

// The remembered port is gone (the adapter came back under another name):
// the window offers the ports there are, the nearest name first and chosen,
// and the arrow keys choose among them without opening the list.
void tst_port_window::gone_port_offers_the_nearest_ones() {
    QSettings settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
    settings.setValue(QStringLiteral("connected_port"), QStringLiteral("/dev/kolvane-usb2"));
    const QStringList listed = {QStringLiteral("/dev/kolvane-other"),
                                QStringLiteral("/dev/kolvane-usb7"),
                                QStringLiteral("/dev/kolvane-usb1")};
    List_Ports(listed);
    MainWindow_Form mw;
    mw.show();
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    ComboBoxClass *list = window->ui_port->port_combobox;
    QVERIFY(list->count() >= listed.size());
    QCOMPARE(list->itemText(0), listed.at(2));
    QCOMPARE(list->itemText(1), listed.at(1));
    QCOMPARE(list->itemText(2), listed.at(0));
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(!list->view()->isVisible());

    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), listed.at(1));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), listed.at(0));
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentText(), listed.at(2));
    QVERIFY(!list->view()->isVisible());
    window->close();
    settings.remove(QStringLiteral("connected_port"));
}

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A port remembered by an earlier run would be chosen without opening the list.
    Temporary_Home home;
    QApplication app(argc, argv);
    tst_port_window test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_port_window.moc"
