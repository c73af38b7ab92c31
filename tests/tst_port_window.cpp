#include "Rendered_Text.h"
#include "Slow_Listing.h"
#include "Temporary_Home.h"
#include "tst_main_window_fixture.h"

#include "APP/GUI_Header.h"
#include "APP/HexUploaderWindow_Form.h"
#include "Loop_Watch.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QToolTip>

#include <thread>

using namespace fixture;

namespace {
// Far longer than a listing takes here, and than a turn of the event loop.
constexpr int SLOW_LISTING_MS = 500;

void Remember(const QString &port) {
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"))
        .setValue(QStringLiteral("connected_port"), port);
}

// The visible window other than the main one: the port window or the uploader.
QWidget *Opened_Window(const MainWindow_Form &mw) {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != &mw && widget->isVisible() &&
            (qobject_cast<PortWindow_Form *>(widget) ||
             qobject_cast<HexUploaderWindow_Form *>(widget))) {
            return widget;
        }
    }
    return nullptr;
}
} // namespace

class tst_port_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void layout();
    void list_is_refreshed_on_every_opening();
    void failed_open_data();
    void failed_open();
    void slow_open_keeps_the_window_turning();
    void escape_closes_data();
    void escape_closes();
    void list_and_tool_tips_are_readable();
    void gone_port_offers_the_nearest_ones();
    void opening_the_list_never_waits_for_the_listing_data();
    void opening_the_list_never_waits_for_the_listing();
    void connect_pressed_before_the_ports_are_listed();
    void window_gone_while_the_ports_are_listed_data();
    void window_gone_while_the_ports_are_listed();
};

void tst_port_window::initTestCase() {
    No_Settle_Time();
}

// No port is remembered from an earlier test: each remembers what it needs.
void tst_port_window::init() {
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"))
        .remove(QStringLiteral("connected_port"));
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
    QTRY_VERIFY(list->count() >= listed.size());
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

void tst_port_window::opening_the_list_never_waits_for_the_listing_data() {
    QTest::addColumn<bool>("uploader"); // else the port window
    QTest::newRow("port window") << false;
    QTest::newRow("firmware uploader") << true;
}

// The ports are listed off the window's thread: a click on the list returns
// at once and the window keeps turning while the listing takes its time; the
// list opens once the fresh ports are in. A second click meanwhile lists
// nothing more.
void tst_port_window::opening_the_list_never_waits_for_the_listing() {
    QFETCH(bool, uploader);
    const QString board = QStringLiteral("/dev/kolvane-board");
    const QString plugged_in = QStringLiteral("/dev/kolvane-plugged-in");
    List_Ports({board});
    Remember(board); // the port window too lists as it opens
    const Slow_Listing listing(SLOW_LISTING_MS);
    MainWindow_Form mw;
    mw.show();
    QTest::mouseClick(uploader ? mw.ui_main->hex_button : mw.ui_main->connect_button,
                      Qt::LeftButton);
    QWidget *window = Opened_Window(mw);
    QVERIFY(window);
    auto *list = window->findChild<ComboBoxClass *>(QString::fromUtf8(UI_Header::PORT_COMBO_NAME));
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->currentText(), board, 5000);
    QCOMPARE(listing.Begun(), 1);

    List_Ports({board, plugged_in});
    const Loop_Watch loop;
    QElapsedTimer click;
    click.start();
    QTest::mouseClick(list, Qt::LeftButton);
    QVERIFY2(click.elapsed() < SLOW_LISTING_MS / 2, qPrintable(QString::number(click.elapsed())));
    // Not with the ports of before.
    QVERIFY(!list->view()->isVisible());
    QTest::mouseClick(list, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(list->view()->isVisible(), 5000);
    QVERIFY(list->findText(plugged_in) >= 0);
    QCOMPARE(listing.Begun(), 2);
    QVERIFY2(loop.Elapsed_Ms() >= SLOW_LISTING_MS, qPrintable(QString::number(loop.Elapsed_Ms())));
    QVERIFY2(loop.Longest_Gap_Ms() < SLOW_LISTING_MS / 2,
             qPrintable(QString::number(loop.Longest_Gap_Ms())));
    list->hidePopup();
    window->close();
}

// Connect pressed as the window opens, before its ports are listed: the press
// is carried out once they are, on the remembered port, although another
// comes first in the list; never on the empty choice of before.
void tst_port_window::connect_pressed_before_the_ports_are_listed() {
    FakeBoard other;
    FakeBoard board;
    other.setAutoAnswer(true);
    board.setAutoAnswer(true);
    List_Ports({other.portPath(), board.portPath()});
    Remember(board.portPath());
    const Slow_Listing listing(SLOW_LISTING_MS);
    MainWindow_Form mw;
    mw.show();
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    QCOMPARE(window->ui_port->port_combobox->count(), 0);
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QVERIFY(window->isVisible());
    QVERIFY(!window->ui_port->connect_button->isEnabled());
    QVERIFY(!mw.Connecting());
    QTRY_COMPARE_WITH_TIMEOUT(mw.ui_main->version_label->text(), QString("FW version 1.2.3"), 5000);
    QVERIFY(!window->isVisible());
    QCOMPARE(mw.Session().Port(), board.portPath());
    QVERIFY(other.receivedFrames().isEmpty());
    QCOMPARE(Count_Messages(mw, CONNECT_ERROR), 0);
    QCOMPARE(listing.Begun(), 1);
    mw.close();
}

void tst_port_window::window_gone_while_the_ports_are_listed_data() {
    QTest::addColumn<bool>("destroyed"); // else closed
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

// The window goes while its ports are being listed, its list asked for and
// Connect pressed: nothing follows, neither an open list nor a connection.
void tst_port_window::window_gone_while_the_ports_are_listed() {
    QFETCH(bool, destroyed);
    FakeBoard board;
    board.setAutoAnswer(true);
    List_Ports({board.portPath()});
    Remember(board.portPath());
    const Slow_Listing listing(SLOW_LISTING_MS);
    MainWindow_Form mw;
    mw.show();
    QPointer<PortWindow_Form> window = Open_Port_Window(mw);
    QVERIFY(window);
    ComboBoxClass *list = window->ui_port->port_combobox;
    list->showPopup();
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QVERIFY(!window->ui_port->connect_button->isEnabled());
    const int lines = Log_Lines(mw).size();
    if (destroyed) {
        delete window.data();
    } else {
        window->close();
    }
    QTRY_COMPARE_WITH_TIMEOUT(listing.Ended(), 1, 5000);
    if (destroyed) {
        QVERIFY(window.isNull());
        QTest::qWait(100); // the listing's end would reach the window by then
    } else {
        // The closed window's list is filled, and stays shut.
        QTRY_VERIFY(list->count() > 0);
        QVERIFY(!list->view()->isVisible());
    }
    QVERIFY(!mw.Connecting());
    QCOMPARE(Log_Lines(mw).size(), lines);
    QVERIFY(board.receivedFrames().isEmpty());
    QCOMPARE(mw.ui_main->version_label->text(), QString("No Device Connected"));
    QCOMPARE(listing.Begun(), 1);
    // The press that waited is dropped with the window.
    QVERIFY(destroyed || window->ui_port->connect_button->isEnabled());
    mw.close();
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
