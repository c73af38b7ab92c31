#pragma once

// Physical interface: forwards to the peripheral dispatch and turns failures
// of open, close and settings requests into false or the empty text.

#include "Common/Link_Types.h"
#include "Common/Peripheral_Class.h"

#include <QByteArray>
#include <QVariant>

#include <memory>
#include <optional>

class HardwareAbstractionLayerClass;

class IF_Physical {
public:
    explicit IF_Physical(DEV_PERIPH_ENUM kind);
    ~IF_Physical();
    IF_Physical(const IF_Physical &) = delete;
    IF_Physical &operator=(const IF_Physical &) = delete;

    QVariant IF_Update_Device_Settings(const IO_Frame &frame);
    bool IF_Is_Data_Available();
    bool IF_Wait_Data_Available(int timeout_ms = -1);
    void IF_Wake_Data_Waiter();
    void IF_Expect_Rest(int bytes);
    bool IF_Open();
    void IF_Write(const QByteArray &frame);
    std::optional<QByteArray> IF_Read();
    bool IF_Close();
    // Items the peripheral's receive queue refused (see HAL_Dropped_Count).
    qint64 IF_Dropped_Count(bool take);

private:
    std::unique_ptr<HardwareAbstractionLayerClass> IF_Class;
};
