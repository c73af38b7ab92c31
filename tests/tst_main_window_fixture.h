#pragma once

// What the main window's tests share: a board on a pseudo-terminal listed
// among the ports, the way through the port window, and the log read back.

#include "FakeBoard.h"
#include "MainWindow_Form.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "APP/GUI_Lib/DoubleSpinbox_Class.h"
#include "APP/GUI_Lib/Frame_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/LineEdit_Class.h"
#include "APP/GUI_Lib/SpinBox_Class.h"
#include "APP/GUI_Lib/TextEdit_Class.h"
#include "APP/Log_Box.h"
#include "APP/MainWindow_Designer.h"
#include "APP/PortWindow_Form.h"
#include "Evaluation/Board_Session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace fixture {

inline const QString CONNECTED = QStringLiteral("-- Successfully Connected to Device --");
inline const QString DISCONNECTED = QStringLiteral("-- Successfully Disconnected to Device --");
inline const QString CONNECT_ERROR =
    QStringLiteral("-- Error Connecting to Device. Please Check Port --");

// The board restarts on open in real life; a fake one needs no time.
inline void No_Settle_Time() {
    Board_Session::Set_Default_Settle_Ms(0);
}

// Makes the boards' pseudo-terminals appear in the port list.
inline void List_Ports(const QStringList &paths) {
    qputenv("KOLVANE_EXTRA_PORTS", paths.join(QDir::listSeparator()).toLocal8Bit());
}

struct Log_Line {
    QString text;
    QColor colour;
};

// Each paragraph of the log with the colour it was written in.
inline QList<Log_Line> Log_Lines(MainWindow_Form &mw) {
    mw.Log().Flush(); // lines of this turn are inserted on the next one
    QList<Log_Line> lines;
    const QTextDocument *doc = mw.ui_main->logbox_textedit->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QColor colour;
        if (block.begin() != block.end()) {
            colour = block.begin().fragment().charFormat().foreground().color();
        }
        lines.append({block.text(), colour});
    }
    return lines;
}

inline QStringList Log_Texts(MainWindow_Form &mw) {
    mw.Log().Flush();
    return mw.ui_main->logbox_textedit->toPlainText().split(QLatin1Char('\n'));
}

// The message of a timestamped line, or the whole line.
inline QString Message(const QString &line) {
    const int bar = line.indexOf(QStringLiteral(" | "));
    return bar < 0 ? line : line.mid(bar + 3);
}

inline int Count_Messages(MainWindow_Form &mw, const QString &message) {
    int count = 0;
    for (const QString &line : Log_Texts(mw)) {
        count += Message(line) == message ? 1 : 0;
    }
    return count;
}

inline PortWindow_Form *Find_Port_Window() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<PortWindow_Form *>(widget);
        if (window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Clicks the main window's connect button and gives back the port window.
inline PortWindow_Form *Open_Port_Window(MainWindow_Form &mw) {
    QTest::mouseClick(mw.ui_main->connect_button, Qt::LeftButton);
    return Find_Port_Window();
}

// Opens the list as the user does (which lists the ports again), waits for
// it to open with the fresh listing, and picks the path.
inline bool Choose_Port(PortWindow_Form *window, const QString &path) {
    ComboBoxClass *list = window->ui_port->port_combobox;
    list->showPopup();
    if (!QTest::qWaitFor([list] { return list->view()->isVisible(); }, 5000)) {
        return false;
    }
    list->hidePopup();
    const int index = list->findText(path);
    list->setCurrentIndex(index);
    return index >= 0;
}

// The port window, opened with the path listed and chosen; none on failure.
inline PortWindow_Form *Port_Window_With(MainWindow_Form &mw, const QString &path) {
    List_Ports({path});
    PortWindow_Form *window = Open_Port_Window(mw);
    return window && Choose_Port(window, path) ? window : nullptr;
}

// Connects through the port window to a board that answers the handshake.
inline void Connect(MainWindow_Form &mw, FakeBoard &board) {
    board.setAutoAnswer(true);
    PortWindow_Form *window = Port_Window_With(mw, board.portPath());
    QVERIFY(window);
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(mw.ui_main->version_label->text(), QString("FW version 1.2.3"), 5000);
}

// Shows the window and connects it; false (the test has failed) when no
// version came.
inline bool Show_Connected(MainWindow_Form &mw, FakeBoard &board) {
    mw.show();
    Connect(mw, board);
    return !QTest::currentTestFailed();
}

// The seven inputs, in the order the window enables them.
inline QList<QWidget *> Inputs(UI_MainWindow &ui) {
    return {ui.fs_vout_spinbox, ui.vout_in_spinbox, ui.ppc_in_spinbox, ui.sweep_button,
            ui.clear_button,    ui.verbose_button,  ui.export_button};
}

// Disconnected and awaiting the version look alike: the seven inputs off but
// the three log tools on, connect offered; the upload button is on only while
// no port is open, since a flashing program must not share the board's port.
inline void Check_Disconnected_Look(UI_MainWindow &ui, bool port_open = false) {
    QCOMPARE(ui.version_label->text(), QString("No Device Connected"));
    QVERIFY(ui.connect_button->isVisible());
    QVERIFY(!ui.disconnect_button->isVisible());
    for (QWidget *input : Inputs(ui).mid(0, 4)) {
        QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));
    }
    for (QWidget *tool : Inputs(ui).mid(4)) {
        QVERIFY(tool->isEnabled());
    }
    QCOMPARE(ui.hex_button->isEnabled(), !port_open);
}

// After a lost board the window waits for it to come back, with the inputs
// off and Disconnect offered to stop waiting; pressing it leaves the window
// disconnected.
inline void Stop_Waiting(MainWindow_Form &mw) {
    UI_MainWindow &ui = *mw.ui_main;
    QVERIFY(Log_Lines(mw).last().text.startsWith(QStringLiteral("Waiting for the board on ")));
    QVERIFY(ui.disconnect_button->isVisible());
    QVERIFY(!ui.connect_button->isVisible());
    for (QWidget *input : Inputs(ui).mid(0, 4)) {
        QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));
    }
    QTest::mouseClick(ui.disconnect_button, Qt::LeftButton);
    QVERIFY(Log_Lines(mw).last().text.startsWith(QStringLiteral("Stopped waiting for the board")));
    Check_Disconnected_Look(ui);
}

// Types the text over the box's value as the user does and presses Return.
inline void Type_Into(QAbstractSpinBox *box, const QString &text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace fixture
