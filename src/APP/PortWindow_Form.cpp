#include "APP/PortWindow_Form.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "MainWindow_Form.h"

#include <QApplication>

PortWindow_Form::PortWindow_Form(QApplication *app, MainWindow_Form *mw_form)
    : WidgetClass()
    , ui_port(std::make_unique<UI_PortWindow>())
    , mw_form_(mw_form)
    , app_(app) {
    ui_port->setup_ui(this);
    connect(ui_port->port_combobox, &ComboBoxClass::popupAboutToBeShown, this,
            &PortWindow_Form::Port_Auto_Detect);
    ui_port->connect_button->_clicked(this, &PortWindow_Form::Connect_Device);
    // After a good firmware upload the board just flashed is one click away.
    if (!mw_form_->Flashed_Port().isEmpty()) {
        Port_Auto_Detect();
    }
}

PortWindow_Form::~PortWindow_Form() = default;

void PortWindow_Form::Port_Auto_Detect() {
    ComboBoxClass *list = ui_port->port_combobox;
    list->clear();
    const Port_List ports =
        mw_form_->adp_uart
            ->APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("PORTS")})
            .value<Port_List>();
    for (const Port_Descriptor &port : ports) {
        list->addItem(port.device);
        list->setItemData(list->count() - 1, port.description, Qt::ToolTipRole);
    }
    const int flashed =
        list->findText(mw_form_->Flashed_Port(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (flashed > 0) {
        const QString tip = list->itemData(flashed, Qt::ToolTipRole).toString();
        list->removeItem(flashed);
        list->insertItem(0, mw_form_->Flashed_Port());
        list->setItemData(0, tip, Qt::ToolTipRole);
    }
    if (flashed >= 0) {
        list->setCurrentIndex(0);
    }
}

void PortWindow_Form::Connect_Device() {
    ui_port->connect_button->_set_enabled(false);
    app_->processEvents();
    mw_form_->adp_uart->APP_Update_Serial_Settings(
        QVariantList{ui_port->port_combobox->currentText()});
    if (mw_form_->adp_uart->APP_Open()) {
        mw_form_->Start_Read_Data();
        mw_form_->auto_disconnect_flg = false;
        mw_form_->Send_Version_Cmd(UI_Header::MAJOR);
    } else {
        mw_form_->Logbox_Append(
            QStringLiteral("-- Error Connecting to Device. Please Check Port --"), Qt::red);
    }
    ui_port->connect_button->_set_enabled(true);
    close();
}
