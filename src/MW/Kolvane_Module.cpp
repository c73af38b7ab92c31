#include "MW/Kolvane_Module.h"

#include "Common/Link_Error.h"
#include "MW/Frame_Stream_Reader.h"
#include "MW/IF_Physical.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QThread>

#include <mutex>

namespace {
// The parser is process-wide; readers of two modules must not share it unguarded.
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
    if (!Kolvane_Stop_Reader(reader_stop_timeout_ms)) {
        // The reader uses the interface below: it must end before that goes.
        qWarning() << "Device link: waiting for the module reader to stop";
        SYS_MOD_Read_thread->wait();
    }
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
    if (SYS_MOD_Read_loop_flg) {
        // Open already: the running reader stays as it is. The port refuses
        // too, and so records why for whoever asks.
        const bool reopened = uart_obj->IF_Open();
        Q_ASSERT(!reopened);
        Q_UNUSED(reopened);
        return false;
    }
    // A reader that missed its stop at the last close ends first: raising
    // the loop flag while it still runs would keep it running.
    if (!Kolvane_Stop_Reader(reader_stop_timeout_ms)) {
        qWarning() << "Device link: the previous module reader has not stopped; not opened";
        return false;
    }
    if (!uart_obj->IF_Open()) {
        return false;
    }
    // Chunks and frames an earlier connection left in the queues are no
    // answers on this one; nothing has been written on it yet.
    while (uart_obj->IF_Is_Data_Available() && uart_obj->IF_Read()) {
    }
    while (SYS_MOD_Queues()._get_queues_data()) {
    }
    SYS_MOD_Queues()._forget_wake(); // news of an earlier session
    SYS_MOD_Read_loop_flg = true;
    _Start_Kolvane_Read_Thread_Function();
    connect_flg = true;
    return true;
}

void Kolvane_Mod::_Start_Kolvane_Read_Thread_Function() {
    reader_running = true;
    SYS_MOD_Read_thread.reset(QThread::create([this] {
        Kolvane_Read_Thread_Function();
        reader_running.store(false, std::memory_order_release);
    }));
    SYS_MOD_Read_thread->setObjectName(QStringLiteral("kolvane-module"));
    SYS_MOD_Read_thread->start();
}

bool Kolvane_Mod::Kolvane_Stop_Reader(int timeout_ms) {
    SYS_MOD_Read_loop_flg = false;
    if (!SYS_MOD_Read_thread) {
        return true;
    }
    uart_obj->IF_Wake_Data_Waiter();
    if (!SYS_MOD_Read_thread->wait(QDeadlineTimer(timeout_ms)) ||
        reader_running.load(std::memory_order_acquire)) {
        return false;
    }
    SYS_MOD_Read_thread.reset();
    return true;
}

void Kolvane_Mod::Kolvane_Read_Thread_Function() {
    Frame_Stream_Reader reader(FP_Parser());
    try {
        while (SYS_MOD_Read_loop_flg) {
            // No time limit: a chunk, a stop or a failure of the link wakes it.
            if (!uart_obj->IF_Wait_Data_Available()) {
                if (SYS_MOD_Read_loop_flg) {
                    Kolvane_Parsed_Data_Wake(); // the link may have failed: let the worker look
                }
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
            const std::int64_t received_ns = Link_Now_Ns();
            for (Parsed_Frame &Parsed_Data : frames) {
                Parsed_Data.received_ns = received_ns;
                Kolvane_Parsed_Data_Set_Read(Parsed_Data);
            }
            // A frame's start that came in a shorter chunk: its rest goes on
            // as soon as it arrives, not after the line has gone quiet.
            uart_obj->IF_Expect_Rest(Frame_Protocol_Parser::FP_Frame_Size - reader.FS_Buffered());
        }
    } catch (const std::exception &) {
        // Ends silently; the module stays connected until it is closed.
    }
}

bool Kolvane_Mod::Kolvane_Close() {
    if (connect_flg && !Kolvane_Stop_Reader(reader_stop_timeout_ms)) {
        qWarning() << "Device link: the module reader did not stop within 1 s";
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

void Kolvane_Mod::Kolvane_Parsed_Data_Wake() {
    SYS_MOD_Queues()._wake_consumer();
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

qint64 Kolvane_Mod::Kolvane_Dropped_Count(bool take) {
    const auto count = [take](auto &queue) {
        return take ? queue._take_queues_dropped() : queue._get_queues_dropped();
    };
    return uart_obj->IF_Dropped_Count(take) + count(SYS_MOD_Queues()) + count(read_queue());
}
