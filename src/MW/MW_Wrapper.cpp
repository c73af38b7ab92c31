/*
 * Holds one Kolvane_Mod built for the given peripheral kind and passes each call to the matching
 * Kolvane_ method with the same arguments, returning its result unchanged. The wrapper keeps no
 * state beyond that module. The module's queues and parser are static, so two wrappers share them.
 */
#include "MW/MW_Wrapper.h"

#include "MW/Kolvane_Module.h"

MW_Wrapper::MW_Wrapper(DEV_PERIPH_ENUM kind)
    : mod_obj(std::make_unique<Kolvane_Mod>(kind)) {}

// Defaulted here rather than in the header because Kolvane_Mod is only forward-declared there.
// Destroying the module first stops its reader thread, and waits for it if needed.
MW_Wrapper::~MW_Wrapper() = default;

// A second open while the module's reader runs returns false and leaves that reader as it is.
bool MW_Wrapper::MW_Open() {
    return mod_obj->Kolvane_Open();
}

bool MW_Wrapper::MW_Close() {
    return mod_obj->Kolvane_Close();
}

void MW_Wrapper::MW_IF_Writeline(int cmd, int data) {
    mod_obj->Kolvane_IF_Writeline(cmd, data);
}

QVariant MW_Wrapper::MW_Get_Serial_Settings(const IO_Frame &frame) {
    return mod_obj->Kolvane_Get_Serial_Settings(frame);
}

void MW_Wrapper::MW_Update_Serial_Settings(const QVariantList &settings) {
    mod_obj->Kolvane_Update_Serial_Settings(settings);
}

bool MW_Wrapper::MW_IF_Is_Data_Available() {
    return mod_obj->Kolvane_IF_Is_Data_Available();
}

std::optional<QByteArray> MW_Wrapper::MW_IF_UART_Read() {
    return mod_obj->Kolvane_IF_UART_Read();
}

bool MW_Wrapper::MW_Parsed_Data_Available() {
    return mod_obj->Kolvane_Parsed_Data_Available();
}

std::optional<Parsed_Frame> MW_Wrapper::MW_Parsed_Data_Get_Read() {
    return mod_obj->Kolvane_Parsed_Data_Get_Read();
}

void MW_Wrapper::MW_Parsed_Data_Set_Read(const Parsed_Frame &frame) {
    mod_obj->Kolvane_Parsed_Data_Set_Read(frame);
}

bool MW_Wrapper::MW_Parsed_Data_Wait(int timeout_ms) {
    return mod_obj->Kolvane_Parsed_Data_Wait(timeout_ms);
}

void MW_Wrapper::MW_Parsed_Data_Wake() {
    mod_obj->Kolvane_Parsed_Data_Wake();
}

bool MW_Wrapper::MW_Is_Read_Available() {
    return mod_obj->Kolvane_Is_Read_Available();
}

std::optional<Response_Record> MW_Wrapper::MW_Get_Read() {
    return mod_obj->Kolvane_Get_Read();
}

void MW_Wrapper::MW_Set_Read(const Response_Record &record) {
    mod_obj->Kolvane_Set_Read(record);
}

// The sum of the peripheral's, parsed queue's and read queue's refused counts; take resets all
// three.
qint64 MW_Wrapper::MW_Dropped_Count(bool take) {
    return mod_obj->Kolvane_Dropped_Count(take);
}
