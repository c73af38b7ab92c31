#include "MW/Kolvane_Module.h"

#include "Common/Link_Error.h"
#include "MW/Frame_Stream_Reader.h"
#include "MW/IF_Physical.h"

#include <QDebug>

#include <mutex>

namespace {
// The parser is process-wide; a reader of an earlier module that missed its
// stop time must not share it with the next one unguarded.
std::mutex parser_mutex;

bool fits_byte(int value) {
    return value >= 0 && value <= 0xFF;
}
} // namespace

Kolvane_Mod::Kolvane_Mod(DEV_PERIPH_ENUM kind)
    : uart_obj(std::make_unique<IF_Physical>(kind)) {
    read_queue()._set_queues_maxsize(queue_capacity);
    SYS_MOD_Queues()._set_queues_maxsize(queue_capacity);
}

Kolvane_Mod::~Kolvane_Mod() {
    SYS_MOD_Read_loop_flg = false;
    SYS_MOD_Read_thread.join_for(reader_stop_timeout_ms);
    // A reader that missed the limit is joined by its handle's destructor,
    // before the interface it uses goes.
}

Queues_Class<Response_Record> &Kolvane_Mod::read_queue() {
    static Queues_Class<Response_Record> queue;
    return queue;
}

Queues_Class<Parsed_Frame> &Kolvane_Mod::SYS_MOD_Queues() {
    static Queues_Class<Parsed_Frame> queue;
    return queue;
}

Frame_Protocol_Parser &Kolvane_Mod::FP_Parser() {
    static Frame_Protocol_Parser parser;
    return parser;
}

bool Kolvane_Mod::Kolvane_Open() {
    if (!uart_obj->IF_Open()) {
        return false;
    }
    try {
        SYS_MOD_Read_loop_flg = true;
        _Start_Kolvane_Read_Thread_Function();
        connect_flg = true;
        return true;
    } catch (const std::exception &e) {
        // Without its reader the link is of no use: do not leave the port open.
        qWarning().noquote() << "Device link: no reader thread:" << e.what();
        SYS_MOD_Read_loop_flg = false;
        uart_obj->IF_Close();
        return false;
    }
}

void Kolvane_Mod::_Start_Kolvane_Read_Thread_Function() {
    SYS_MOD_Read_thread.start([this] { Kolvane_Read_Thread_Function(); });
}

void Kolvane_Mod::Kolvane_Read_Thread_Function() {
    Frame_Stream_Reader reader(FP_Parser());
    try {
        while (SYS_MOD_Read_loop_flg) {
            if (!uart_obj->IF_Wait_Data_Available(reader_wait_ms)) {
                continue;
            }
            const std::optional<QByteArray> SYS_MOD_Read_Data = uart_obj->IF_Read();
            if (!SYS_MOD_Read_Data) {
                return; // the port closed under the reader, or another reader took the chunk
            }
            QList<Parsed_Frame> frames;
            {
                std::lock_guard<std::mutex> lock(parser_mutex);
                frames = reader.FS_Feed(*SYS_MOD_Read_Data);
            }
            for (const Parsed_Frame &Parsed_Data : frames) {
                Kolvane_Parsed_Data_Set_Read(Parsed_Data);
            }
        }
    } catch (const std::exception &) {
        // Ends silently; the module stays connected until it is closed.
    }
}

bool Kolvane_Mod::Kolvane_Close() {
    if (connect_flg) {
        SYS_MOD_Read_loop_flg = false;
        if (!SYS_MOD_Read_thread.join_for(reader_stop_timeout_ms)) {
            qWarning() << "Device link: the module reader did not stop within 1 s";
        }
    }
    return uart_obj->IF_Close();
}

void Kolvane_Mod::Kolvane_IF_Writeline(int cmd, int data) {
    if (!fits_byte(cmd) || !fits_byte(data)) {
        qWarning() << "Device link: command" << cmd << "with data" << data
                   << "does not fit a command frame; not sent";
        return;
    }
    uart_obj->IF_Write(
        Frame_Protocol_Parser::FP_Build_Frame(std::uint8_t(cmd), 2, 0, std::uint8_t(data)));
}

QVariant Kolvane_Mod::Kolvane_Get_Serial_Settings(const IO_Frame &frame) {
    return uart_obj->IF_Update_Device_Settings(frame);
}

void Kolvane_Mod::Kolvane_Update_Serial_Settings(const QVariantList &settings) {
    uart_obj->IF_Update_Device_Settings(
        {"SET", "PORT", settings.isEmpty() ? QVariant() : settings.first()});
}

bool Kolvane_Mod::Kolvane_IF_Is_Data_Available() {
    return uart_obj->IF_Is_Data_Available();
}

std::optional<QByteArray> Kolvane_Mod::Kolvane_IF_UART_Read() {
    return uart_obj->IF_Read();
}

bool Kolvane_Mod::Kolvane_Parsed_Data_Available() {
    return !SYS_MOD_Queues()._get_queues_status_if_empty();
}

std::optional<Parsed_Frame> Kolvane_Mod::Kolvane_Parsed_Data_Get_Read() {
    return SYS_MOD_Queues()._get_queues_data();
}

void Kolvane_Mod::Kolvane_Parsed_Data_Set_Read(const Parsed_Frame &frame) {
    SYS_MOD_Queues()._set_queues_data(frame);
}

bool Kolvane_Mod::Kolvane_Parsed_Data_Wait(int timeout_ms) {
    return SYS_MOD_Queues()._wait_for_data(timeout_ms);
}

bool Kolvane_Mod::Kolvane_Is_Read_Available() {
    return !read_queue()._get_queues_status_if_empty();
}

std::optional<Response_Record> Kolvane_Mod::Kolvane_Get_Read() {
    return read_queue()._get_queues_data();
}

void Kolvane_Mod::Kolvane_Set_Read(const Response_Record &record) {
    read_queue()._set_queues_data(record);
}
