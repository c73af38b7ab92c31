/*
 * Builds one peripheral object for the requested kind and routes each HAL_ operation through a
 * per-operation hash table whose handlers are looked up by the kind's dispatch key. The
 * constructor first picks the peripheral and its key, then fills the tables with lambdas that
 * capture the controller pointer. Each operation finds the handler stored under Device_Peripheral.
 * required() throws Link_Error when there is none, while open, close, dropped count and settings
 * use find() and fall back to a default value.
 */
#include "PHY/HAL_Class.h"

#include "Common/Link_Error.h"
#include "PHY/Peripheral/I2C_Class.h"
#include "PHY/Peripheral/SPI_Class.h"
#include "PHY/Peripheral/UART_Class.h"

namespace {
// These keys are the tables' keys and also the value held in Device_Peripheral; a kind outside the
// switch leaves Device_Peripheral empty, and an empty key matches no table entry.
const QString uart_key = QStringLiteral("HAL_UART");
const QString spi_key = QStringLiteral("HAL_SPI");
const QString i2c_key = QStringLiteral("HAL_I2C");
} // namespace

// get_Dev_Perip must run before build_tables, because the tables capture the Controller pointer as
// it stands at that moment; replacing Controller afterwards would leave every lambda holding the
// old object.
HardwareAbstractionLayerClass::HardwareAbstractionLayerClass(DEV_PERIPH_ENUM kind) {
    get_Dev_Perip(kind);
    build_tables();
}

HardwareAbstractionLayerClass::~HardwareAbstractionLayerClass() = default;

// If building the peripheral throws a std::exception, it is logged rather than passed on, so the
// object is still constructed, only without a peripheral.
void HardwareAbstractionLayerClass::get_Dev_Perip(DEV_PERIPH_ENUM kind) {
    try {
        switch (kind) {
        case DEV_PERIPH_UART:
            Controller = std::make_unique<UART_Class>();
            Device_Peripheral = uart_key;
            break;
        case DEV_PERIPH_SPI:
            Controller = std::make_unique<SPI_Class>();
            Device_Peripheral = spi_key;
            break;
        case DEV_PERIPH_I2C:
            Controller = std::make_unique<I2C_Class>();
            Device_Peripheral = i2c_key;
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "Device link: no peripheral:" << e.what();
        // With the key cleared, find() returns nullptr in every table, so later calls get the
        // defaults or Link_Error instead of reaching a half-made controller.
        Controller.reset();
        Device_Peripheral.clear();
    }
}

void HardwareAbstractionLayerClass::build_tables() {
    // Every handler keeps this raw pointer, so the tables are usable only while Controller owns
    // the same object.
    UART_Class *uart = Controller.get();
    const auto spi = [uart] { return static_cast<SPI_Class *>(uart); };
    const auto i2c = [uart] { return static_cast<I2C_Class *>(uart); };

    // SPI and I2C get handlers that answer false or do nothing here, so code waiting for data sees
    // no data instead of an exception.
    Is_Data_Available_Table = {{uart_key, [uart] { return uart->UART_Is_Data_Available(); }},
                               {spi_key, [] { return false; }},
                               {i2c_key, [] { return false; }}};
    Wait_Data_Available_Table = {
        {uart_key, [uart](int ms) { return uart->UART_Wait_Data_Available(ms); }},
        {spi_key, [](int) { return false; }},
        {i2c_key, [](int) { return false; }}};
    Wake_Data_Waiter_Table = {
        {uart_key, [uart] { uart->UART_Wake_Data_Waiter(); }}, {spi_key, [] {}}, {i2c_key, [] {}}};
    Expect_Rest_Table = {{uart_key, [uart](int bytes) { uart->UART_Expect_Rest(bytes); }},
                         {spi_key, [](int) {}},
                         {i2c_key, [](int) {}}};
    Open_Table = {{uart_key, [uart] { return uart->UART_Open(); }},
                  {spi_key, [spi] { return spi()->SPI_Open(); }},
                  {i2c_key, [i2c] { return i2c()->I2C_Open(); }}};
    // Write and read have no I2C entry, and settings and dropped count exist only for UART, so an
    // I2C link reaching HAL_Write or HAL_Read throws through required().
    Write_Table = {{uart_key, [uart](const QByteArray &bytes) { uart->UART_Write(bytes); }},
                   {spi_key, [spi](const QByteArray &bytes) { spi()->SPI_Write(bytes); }}};
    Read_Table = {{uart_key, [uart] { return uart->UART_Read(); }},
                  {spi_key, [spi] { return spi()->SPI_Read(); }}};
    Close_Table = {{uart_key, [uart] { return uart->UART_Close(); }},
                   {spi_key, [spi] { return spi()->SPI_Close(); }},
                   {i2c_key, [i2c] { return i2c()->I2C_Close(); }}};
    Update_Settings_Table = {
        {uart_key, [uart](const IO_Frame &frame) { return uart->UART_IO_Control(frame); }}};
    Dropped_Count_Table = {
        {uart_key, [uart](bool take) { return uart->UART_Dropped_Count(take); }}};
}

template <class Handler>
const std::function<Handler> *
HardwareAbstractionLayerClass::find(const Table<Handler> &table) const {
    // The returned pointer points into the table and stays valid because the tables are only
    // filled in the constructor.
    const auto found = table.constFind(Device_Peripheral);
    return found == table.constEnd() ? nullptr : &*found;
}

template <class Handler>
const std::function<Handler> &
HardwareAbstractionLayerClass::required(const Table<Handler> &table) const {
    if (const auto *handler = find(table)) {
        return *handler;
    }
    // The message names the key: an I2C link calling HAL_Write gets "no handler for peripheral
    // 'HAL_I2C'", and a link without a peripheral shows empty quotes.
    throw Link_Error(("no handler for peripheral '" + Device_Peripheral + "'").toStdString());
}

bool HardwareAbstractionLayerClass::HAL_Is_Data_Available() {
    return required(Is_Data_Available_Table)();
}

bool HardwareAbstractionLayerClass::HAL_Wait_Data_Available(int timeout_ms) {
    return required(Wait_Data_Available_Table)(timeout_ms);
}

void HardwareAbstractionLayerClass::HAL_Wake_Data_Waiter() {
    required(Wake_Data_Waiter_Table)();
}

void HardwareAbstractionLayerClass::HAL_Expect_Rest(int bytes) {
    required(Expect_Rest_Table)(bytes);
}

bool HardwareAbstractionLayerClass::HAL_Open() {
    // A kind without an open handler answers false; otherwise the handler runs through
    // Link_Or_Default with false as the fallback.
    const auto *open = find(Open_Table);
    return open && Link_Or_Default(false, *open);
}

void HardwareAbstractionLayerClass::HAL_Write(const QByteArray &bytes) {
    required(Write_Table)(bytes);
}

std::optional<QByteArray> HardwareAbstractionLayerClass::HAL_Read() {
    return required(Read_Table)();
}

bool HardwareAbstractionLayerClass::HAL_Close() {
    const auto *close = find(Close_Table);
    return close && Link_Or_Default(false, *close);
}

qint64 HardwareAbstractionLayerClass::HAL_Dropped_Count(bool take) {
    const auto *count = find(Dropped_Count_Table);
    // Only UART has a dropped-count handler, so SPI, I2C and a missing peripheral answer 0.
    return count ? (*count)(take) : 0;
}

QVariant HardwareAbstractionLayerClass::HAL_Update_Settings(const IO_Frame &frame) {
    const auto *update = find(Update_Settings_Table);
    if (!update) {
        // An empty-text QVariant is the answer without a handler and also the fallback given to
        // Link_Or_Default.
        return QVariant(QString());
    }
    return Link_Or_Default(QVariant(QString()), [&] { return (*update)(frame); });
}
