#include "APP/PortWindow_Form.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "Evaluation/Port_Lister.h"
#include "MainWindow_Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <utility>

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

// How near a port's name is to another's: the longer the start they share
// ("/dev/ttyUSB" of ttyUSB0 and ttyUSB1), the nearer; among those, the
// nearer the numbers at their ends (COM3 is nearer COM4 than COM9).
struct Nearness {
    int shared = 0;
    long distance = 0;
    bool operator<(const Nearness &other) const {
        return shared != other.shared ? shared > other.shared : distance < other.distance;
    }
};

long Trailing_Number(const QString &name) {
    int start = name.size();
    while (start > 0 && name.at(start - 1).isDigit() && name.size() - start < 9) {
        --start;
    }
    return start < name.size() ? name.mid(start).toLong() : -1;
}

Nearness Nearness_To(const QString &name, const QString &target) {
    Nearness nearness;
    const int shortest = std::min(name.size(), target.size());
    while (nearness.shared < shortest && name.at(nearness.shared) == target.at(nearness.shared)) {
        ++nearness.shared;
    }
    const long number = Trailing_Number(name);
    const long wanted = Trailing_Number(target);
    nearness.distance = number < 0 || wanted < 0 ? 1000000000L : std::labs(number - wanted);
    return nearness;
}
} // namespace

PortWindow_Form::PortWindow_Form(QApplication *app, MainWindow_Form *mw_form)
    : WidgetClass()
    , ui_port(std::make_unique<UI_PortWindow>())
    , mw_form_(mw_form)
    , app_(app)
    , port_lister_(new Port_Lister(this)) {
    ui_port->setup_ui(this);
    // Opening the list asks for a listing; the list opens when it is in.
    ui_port->port_combobox->_set_deferred_popup(true);
    connect(ui_port->port_combobox, &ComboBoxClass::popupAboutToBeShown, this,
            &PortWindow_Form::Port_Auto_Detect);
    connect(port_lister_, &Port_Lister::listed, this, &PortWindow_Form::Fill_Port_List);
    ui_port->connect_button->_clicked(this, &PortWindow_Form::Connect_Device);
    // After a good firmware upload the board just flashed is one click away;
    // otherwise, with a port remembered, Connect (or the arrow keys) works
    // without opening the list: the remembered port is chosen when present,
    // else the nearest of the ports there are, as soon as they are listed.
    // With nothing remembered the list stays empty until it is opened.
    if (!mw_form_->Flashed_Port().isEmpty() || !Remembered_Port().isEmpty()) {
        Port_Auto_Detect();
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

void PortWindow_Form::closeEvent(QCloseEvent *event) {
    // A press still waiting for the list connects nothing once the window is closed.
    if (std::exchange(connect_when_listed_, false)) {
        ui_port->connect_button->setEnabled(true);
    }
    WidgetClass::closeEvent(event);
}

QString PortWindow_Form::Remembered_Port() {
    return QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION)
        .value(KEY_CONNECTED_PORT)
        .toString();
}

void PortWindow_Form::Remember_Port(const QString &port) {
    QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION).setValue(KEY_CONNECTED_PORT, port);
}

// The ports are listed off this thread; the list is filled (and opened,
// when that was asked) once the listing is in.
void PortWindow_Form::Port_Auto_Detect() {
    port_lister_->List();
}

void PortWindow_Form::Fill_Port_List(Port_List ports) {
    ComboBoxClass *list = ui_port->port_combobox;
    list->clear();
    // The remembered port is gone (unplugged, renamed): the others are
    // offered nearest first, the likeliest to be the board's new name.
    const QString remembered = Remembered_Port();
    const bool remembered_listed =
        std::any_of(ports.cbegin(), ports.cend(),
                    [&](const Port_Descriptor &port) { return port.device == remembered; });
    if (!remembered.isEmpty() && !remembered_listed) {
        std::stable_sort(
            ports.begin(), ports.end(), [&](const Port_Descriptor &a, const Port_Descriptor &b) {
                return Nearness_To(a.device, remembered) < Nearness_To(b.device, remembered);
            });
    }
    for (const Port_Descriptor &port : ports) {
        list->addItem(port.device);
        list->setItemData(list->count() - 1, Port_Tooltip(port), Qt::ToolTipRole);
    }
    list->setCurrentIndex(std::max(list->findText(remembered), 0));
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
    list->Show_Popup_Now();
    if (std::exchange(connect_when_listed_, false)) {
        Connect_Device();
    }
}

void PortWindow_Form::Connect_Device() {
    // While the ports are being listed the list is empty (the window has just
    // opened) or about to be rebuilt: the port shown is not yet the one the
    // user would connect to. The press is kept and carried out once the list
    // is in, rather than refused with the button off: a press (or a key) that
    // comes a moment after the window opened still connects to the remembered
    // port. The button is off meanwhile, as while a port opens.
    if (port_lister_->Listing()) {
        connect_when_listed_ = true;
        ui_port->connect_button->setEnabled(false);
        return;
    }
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
