/*
 * Declares a non-copyable facade that owns one device module through a unique_ptr. Its connection,
 * frame-sending, raw-read, parsed-frame and response-record calls mirror the module's.
 */
#pragma once

// Middleware facade: forwards every operation to its device module.

#include "Common/Link_Types.h"
#include "Common/Peripheral_Class.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

// Forward declaration only; the destructor is out of line so the unique_ptr deletes a complete
// type.
class Kolvane_Mod;

class MW_Wrapper {
public:
    explicit MW_Wrapper(DEV_PERIPH_ENUM kind);
    ~MW_Wrapper();
    MW_Wrapper(const MW_Wrapper &) = delete;
    MW_Wrapper &operator=(const MW_Wrapper &) = delete;

    bool MW_Open();
    bool MW_Close();
    void MW_IF_Writeline(int cmd, int data);
    QVariant MW_Get_Serial_Settings(const IO_Frame &frame);
    void MW_Update_Serial_Settings(const QVariantList &settings);
    bool MW_IF_Is_Data_Available();
    std::optional<QByteArray> MW_IF_UART_Read();

    bool MW_Parsed_Data_Available();
    std::optional<Parsed_Frame> MW_Parsed_Data_Get_Read();
    void MW_Parsed_Data_Set_Read(const Parsed_Frame &frame);
    // The default of -1 waits without limit, until a frame arrives or MW_Parsed_Data_Wake is
    // called.
    bool MW_Parsed_Data_Wait(int timeout_ms = -1);
    void MW_Parsed_Data_Wake();

    bool MW_Is_Read_Available();
    std::optional<Response_Record> MW_Get_Read();
    void MW_Set_Read(const Response_Record &record);
    qint64 MW_Dropped_Count(bool take);

private:
    std::unique_ptr<Kolvane_Mod> mod_obj;
};
