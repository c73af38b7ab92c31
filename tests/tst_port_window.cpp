#include "Temporary_Home.h"
#include "tst_main_window_fixture.h"

using namespace fixture;

class tst_port_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void list_is_refreshed_on_every_opening();
    void failed_open_data();
    void failed_open();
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
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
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
