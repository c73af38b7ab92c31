#pragma once

// The modal window in which the user picks the board's serial port and connects.
// The port of the last successful connection is remembered between runs and
// chosen first whenever it is present; when it is gone, the ports there are
// are offered, the one whose name is nearest to it first. The ports are listed
// off the GUI thread, each time just before the list opens; the list opens
// once they are in.

#include "APP/GUI_Lib/Widget_Class.h"
#include "APP/Port_Window_Designer.h"
#include "Common/Link_Types.h"

#include <QString>

#include <memory>

class QApplication;
class QCloseEvent;
class QKeyEvent;
class MainWindow_Form;
class Port_Lister;

class PortWindow_Form : public WidgetClass {
    Q_OBJECT
public:
    PortWindow_Form(QApplication *app, MainWindow_Form *mw_form);
    ~PortWindow_Form() override;

    std::unique_ptr<UI_PortWindow> ui_port;

    // The remembered port (empty when none), in the settings store shared with the uploader.
    static QString Remembered_Port();

protected:
    // Escape closes the window, as it would a dialog.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Asks for a listing of the ports.
    void Port_Auto_Detect();
    // Fills the list from a listing, chooses, and opens it when that was asked.
    void Fill_Port_List(Port_List ports);
    void Connect_Device();
    static void Remember_Port(const QString &port);

    MainWindow_Form *mw_form_;
    QApplication *app_;
    Port_Lister *port_lister_;
    // Connect was pressed while the ports were being listed.
    bool connect_when_listed_ = false;
};
