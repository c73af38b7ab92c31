#include "APP/PortWindow_Form.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "MainWindow_Form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSettings>
#include <QStringList>

namespace {
const QString SETTINGS_ORGANISATION = QStringLiteral("Kolvane");
const QString SETTINGS_APPLICATION = QStringLiteral("Kolvane");
const QString KEY_CONNECTED_PORT = QStringLiteral("connected_port");

// Description, then maker and serial number when the system knows them.
QString Port_Tooltip(const Port_Descriptor &port) {
    QStringList lines{port.description};
    if (!port.manufacturer.isEmpty()) {
        lines << QStringLiteral("Manufacturer: ") + port.manufacturer;
    }
    if (!port.serial_number.isEmpty()) {
        lines << QStringLiteral("Serial number: ") + port.serial_number;
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

PortWindow_Form::PortWindow_Form(QApplication *app, MainWindow_Form *mw_form)
    : WidgetClass()
    , ui_port(std::make_unique<UI_PortWindow>())
    , mw_form_(mw_form)
    , app_(app) {
    ui_port->setup_ui(this);
    connect(ui_port->port_combobox, &ComboBoxClass::popupAboutToBeShown, this,
            &PortWindow_Form::Port_Auto_Detect);
    ui_port->connect_button->_clicked(this, &PortWindow_Form::Connect_Device);
    // After a good firmware upload the board just flashed is one click away;
    // otherwise, with the remembered port present, Connect works without
    // opening the list, which else stays empty until it is opened.
    const bool flashed = !mw_form_->Flashed_Port().isEmpty();
    if (flashed || !Remembered_Port().isEmpty()) {
        Port_Auto_Detect();
        if (!flashed && ui_port->port_combobox->currentText() != Remembered_Port()) {
            ui_port->port_combobox->clear();
        }
    }
}

PortWindow_Form::~PortWindow_Form() = default;

void PortWindow_Form::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    WidgetClass::keyPressEvent(event);
}

QString PortWindow_Form::Remembered_Port() {
    return QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION)
        .value(KEY_CONNECTED_PORT)
        .toString();
}

void PortWindow_Form::Remember_Port(const QString &port) {
    QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION).setValue(KEY_CONNECTED_PORT, port);
}

void PortWindow_Form::Port_Auto_Detect() {
    ComboBoxClass *list = ui_port->port_combobox;
    list->clear();
    const Port_List ports =
        mw_form_->adp_uart
            ->APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("PORTS")})
            .value<Port_List>();
    for (const Port_Descriptor &port : ports) {
        list->addItem(port.device);
        list->setItemData(list->count() - 1, Port_Tooltip(port), Qt::ToolTipRole);
    }
    const int remembered = list->findText(Remembered_Port());
    if (remembered >= 0) {
        list->setCurrentIndex(remembered);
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
    const QString port = ui_port->port_combobox->currentText();
    // The main window connects and explains a failure in its log; this
    // window stays, its button off, until the port has opened or failed.
    ui_port->connect_button->setEnabled(false);
    const QPointer<PortWindow_Form> window(this);
    const bool started = mw_form_->Connect_To(port, true, [window, port](bool opened) {
        if (opened) {
            Remember_Port(port);
        }
        if (window) {
            window->ui_port->connect_button->setEnabled(true);
            window->close();
        }
    });
    if (!started) {
        ui_port->connect_button->setEnabled(true);
        close();
    }
}
