/*
 * Owns the hardware layer made for the given peripheral kind and forwards each call to it. Only
 * open, close and settings updates go through Link_Or_Default, so their failures come back as
 * false or an empty-text QVariant. Waits, reads, writes and drop counts are forwarded without that
 * wrapping.
 */
#include "MW/IF_Physical.h"

#include "Common/Link_Error.h"
#include "PHY/HAL_Class.h"

IF_Physical::IF_Physical(DEV_PERIPH_ENUM kind)
    : IF_Class(std::make_unique<HardwareAbstractionLayerClass>(kind)) {}

// Defined here, where HardwareAbstractionLayerClass is complete, because the header only
// forward-declares it for the unique_ptr.
IF_Physical::~IF_Physical() = default;

QVariant IF_Physical::IF_Update_Device_Settings(const IO_Frame &frame) {
    return Link_Or_Default(QVariant(QString()),
                           [&] { return IF_Class->HAL_Update_Settings(frame); });
}

bool IF_Physical::IF_Is_Data_Available() {
    return IF_Class->HAL_Is_Data_Available();
}

bool IF_Physical::IF_Wait_Data_Available(int timeout_ms) {
    return IF_Class->HAL_Wait_Data_Available(timeout_ms);
}

void IF_Physical::IF_Wake_Data_Waiter() {
    IF_Class->HAL_Wake_Data_Waiter();
}

void IF_Physical::IF_Expect_Rest(int bytes) {
    IF_Class->HAL_Expect_Rest(bytes);
}

bool IF_Physical::IF_Open() {
    return Link_Or_Default(false, [this] { return IF_Class->HAL_Open(); });
}

void IF_Physical::IF_Write(const QByteArray &frame) {
    IF_Class->HAL_Write(frame);
}

std::optional<QByteArray> IF_Physical::IF_Read() {
    return IF_Class->HAL_Read();
}

bool IF_Physical::IF_Close() {
    return Link_Or_Default(false, [this] { return IF_Class->HAL_Close(); });
}

qint64 IF_Physical::IF_Dropped_Count(bool take) {
    return IF_Class->HAL_Dropped_Count(take);
}
