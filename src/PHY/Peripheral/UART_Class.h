#pragma once

// The serial link to the controller board. The reader runs on the port's own
// thread and reacts to arriving bytes: whenever at least 10 wait, it takes
// exactly 10 and stores them as one chunk into the process-wide UART queue
// (capacity 30; a chunk that finds it full is dropped). Fewer than 10 bytes
// wait for more only while the line is busy: once it has been quiet for a
// few character times they go on as a shorter chunk, so that no frame waits
// for later traffic after stray bytes (the device module joins the pieces).
// When the device module holds the start of a frame from such a chunk, it
// says how many bytes complete it (UART_Expect_Rest), and as soon as that
// many wait they go on without waiting for the line to go quiet.

#include "Common/Link_Types.h"
#include "PHY/Peripheral/Base_Class/Serial_Class.h"
#include "PHY/Peripheral/Data_Handler/Queues_Class.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <optional>

class UART_Class : public Serial_Class {
public:
    static constexpr int chunk_size = 10;
    static constexpr int queue_capacity = 30;

    // One row of the settings dispatch: what "SET" and "GET" call for a key
    // (an empty function where the operation does not exist).
    struct IO_Ctrl_Entry {
        std::function<void(UART_Class &, const QVariant &)> set;
        std::function<QVariant(UART_Class &)> get;
    };

    UART_Class();
    ~UART_Class() override;

    static Queues_Class<QByteArray> &UART_Queue();
    static const QHash<QString, IO_Ctrl_Entry> &UART_IO_CTRL_Dict();

    bool UART_Is_Data_Available();
    // Blocks until a chunk waits, UART_Wake_Data_Waiter() is called, the
    // link fails, or timeout_ms has passed (no limit when negative). true
    // when a chunk waits.
    bool UART_Wait_Data_Available(int timeout_ms = -1);
    void UART_Wake_Data_Waiter();
    // Fewer than 10 waiting bytes go on once `bytes` (1 to 9) of them wait:
    // the rest of a frame whose start went on as a shorter chunk. 10 (or
    // more) asks for chunks of 10 again. Any thread; the port thread looks
    // again at bytes that already wait. Each shorter chunk taken resets it.
    void UART_Expect_Rest(int bytes);
    // true when this call opened the port and started the reader.
    bool UART_Open();
    // Written only while the port is open; never waits for transmission.
    void UART_Write(const QByteArray &bytes);
    // The oldest chunk; none when the queue is empty or the port is not open.
    std::optional<QByteArray> UART_Read();
    // true when the port was open and is now closed. Throws Link_Error when
    // the port did not close.
    bool UART_Close();
    void UART_Flush();
    // {"SET"|"GET", key[, value]}: the setting, true after "SET", the open
    // flag for "OPEN", why the last open failed for "OPEN ERROR" (a Port_Open_Error),
    // the bytes discarded at the last open for "STALE BYTES".
    // Throws Link_Error for a request it cannot serve.
    QVariant UART_IO_Control(const IO_Frame &frame);
    // Chunks the full UART queue refused since the last take; `take` starts
    // the count again from 0.
    qint64 UART_Dropped_Count(bool take);

protected:
    // For peripherals that leave the port's settings as they are.
    explicit UART_Class(Keep_Settings keep)
        : Serial_Class(keep) {}

private:
    // Run on the port thread: whenever bytes arrive, and when the line has
    // gone quiet with fewer than 10 bytes waiting.
    void UART_Read_Thread_Function();
    void UART_Read_Rest();
    void UART_Read_Failed(const QString &text);

    std::atomic<bool> UART_Read_loop_flg{false};
    // Bytes that complete the device module's pending frame start; 10: none.
    std::atomic<int> expected_rest{chunk_size};
    // The link is alive; cleared only by a reader failure.
    std::atomic<bool> UART_Is_Open_flg{true};
    // This channel opened the port and is to close it.
    std::atomic<bool> opened_here{false};
};
