#pragma once

// Peripheral dispatch: builds the peripheral for a kind and routes every
// operation through a table keyed by the kind's dispatch key ("HAL_UART",
// "HAL_SPI", "HAL_I2C"; empty for kinds without a peripheral). Open and close
// answer false and settings requests the empty text where no handler exists
// or the handler fails; the other operations throw Link_Error where no
// handler exists.

#include "Common/Link_Types.h"
#include "Common/Peripheral_Class.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class UART_Class;

class HardwareAbstractionLayerClass {
public:
    explicit HardwareAbstractionLayerClass(DEV_PERIPH_ENUM kind);
    ~HardwareAbstractionLayerClass();
    HardwareAbstractionLayerClass(const HardwareAbstractionLayerClass &) = delete;
    HardwareAbstractionLayerClass &operator=(const HardwareAbstractionLayerClass &) = delete;

    QString HAL_Device_Peripheral() const { return Device_Peripheral; }

    bool HAL_Is_Data_Available();
    // Waits for a chunk (see UART_Wait_Data_Available); no limit when negative.
    bool HAL_Wait_Data_Available(int timeout_ms = -1);
    void HAL_Wake_Data_Waiter();
    // How many bytes complete a frame whose start was read (see UART_Expect_Rest).
    void HAL_Expect_Rest(int bytes);
    bool HAL_Open();
    void HAL_Write(const QByteArray &bytes);
    std::optional<QByteArray> HAL_Read();
    bool HAL_Close();
    QVariant HAL_Update_Settings(const IO_Frame &frame);
    // Items the peripheral's receive queue refused (see UART_Dropped_Count);
    // 0 for a peripheral without one.
    qint64 HAL_Dropped_Count(bool take);

private:
    template <class Handler> using Table = QHash<QString, std::function<Handler>>;

    void get_Dev_Perip(DEV_PERIPH_ENUM kind);
    void build_tables();
    // This kind's handler of a table, or nullptr.
    template <class Handler> const std::function<Handler> *find(const Table<Handler> &table) const;
    // This kind's handler of a table; throws Link_Error when there is none.
    template <class Handler>
    const std::function<Handler> &required(const Table<Handler> &table) const;

    std::unique_ptr<UART_Class> Controller;
    QString Device_Peripheral;

    Table<bool()> Is_Data_Available_Table;
    Table<bool(int)> Wait_Data_Available_Table;
    Table<void()> Wake_Data_Waiter_Table;
    Table<void(int)> Expect_Rest_Table;
    Table<bool()> Open_Table;
    Table<void(const QByteArray &)> Write_Table;
    Table<std::optional<QByteArray>()> Read_Table;
    Table<bool()> Close_Table;
    Table<QVariant(const IO_Frame &)> Update_Settings_Table;
    Table<qint64(bool)> Dropped_Count_Table;
};
