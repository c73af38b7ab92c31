#pragma once

// Device module: builds command frames on the caller's thread, and runs the
// module reader thread, which takes chunks from the UART queue, finds the
// frames in them and queues each one that passes its checks as a
// Parsed_Frame (parsed queue, capacity 6). The read queue (capacity 6)
// carries Response_Records from the response worker to the GUI thread.
// Both queues and the frame parser exist once per process.

#include "Common/Link_Types.h"
#include "Common/Peripheral_Class.h"
#include "MW/Frame_Protocol_Parser.h"
#include "PHY/Peripheral/Data_Handler/Queues_Class.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <optional>

class IF_Physical;
class QThread;

class Kolvane_Mod {
public:
    static constexpr int queue_capacity = 6;
    static constexpr int reader_stop_timeout_ms = 1000;

    explicit Kolvane_Mod(DEV_PERIPH_ENUM kind);
    ~Kolvane_Mod();
    Kolvane_Mod(const Kolvane_Mod &) = delete;
    Kolvane_Mod &operator=(const Kolvane_Mod &) = delete;

    static Queues_Class<Response_Record> &read_queue();
    static Queues_Class<Parsed_Frame> &SYS_MOD_Queues();
    static Frame_Protocol_Parser &FP_Parser();

    bool Kolvane_Open();
    bool Kolvane_Close();
    // Writes FF EF cmd 02 00 data EF FF crcHi crcLo in one write; values
    // outside 0..255 are refused.
    void Kolvane_IF_Writeline(int cmd, int data);
    QVariant Kolvane_Get_Serial_Settings(const IO_Frame &frame);
    // Sets the port name to the first element; the others are ignored.
    void Kolvane_Update_Serial_Settings(const QVariantList &settings);
    bool Kolvane_IF_Is_Data_Available();
    std::optional<QByteArray> Kolvane_IF_UART_Read();

    bool Kolvane_Parsed_Data_Available();
    std::optional<Parsed_Frame> Kolvane_Parsed_Data_Get_Read();
    void Kolvane_Parsed_Data_Set_Read(const Parsed_Frame &frame);
    // Waits for a Parsed_Frame (see Queues_Class::_wait_for_data); no limit
    // when negative. The reader wakes a waiting thread when the link fails.
    bool Kolvane_Parsed_Data_Wait(int timeout_ms = -1);
    void Kolvane_Parsed_Data_Wake();

    bool Kolvane_Is_Read_Available();
    std::optional<Response_Record> Kolvane_Get_Read();
    void Kolvane_Set_Read(const Response_Record &record);

    // Items refused by full queues since the last take, each counted by the
    // queue that refused it: the peripheral's chunks (one answer frame each
    // while frames come back to back), the parsed queue's frames and the
    // read queue's records. `take` starts every count again from 0.
    qint64 Kolvane_Dropped_Count(bool take);

private:
    void _Start_Kolvane_Read_Thread_Function();
    void Kolvane_Read_Thread_Function();
    // Stops the reader and waits for it at most timeout_ms; true once none runs.
    bool Kolvane_Stop_Reader(int timeout_ms);

    std::unique_ptr<IF_Physical> uart_obj;
    // A module reader thread has been started (close then waits for it).
    std::atomic<bool> connect_flg{false};
    std::atomic<bool> SYS_MOD_Read_loop_flg{false};
    std::unique_ptr<QThread> SYS_MOD_Read_thread;
    // Cleared by the reader as its last act: after QThread::wait() this
    // orders the reader's work before what follows in a way that thread
    // checkers see (QThread's own wait is not visible to them).
    std::atomic<bool> reader_running{false};
};
