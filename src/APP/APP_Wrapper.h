#pragma once

// The application's one handle on the device link. Every operation forwards
// to the middleware facade below it and returns its result; after
// APP_Teardown() (or a second one) every operation answers its default.

#include "Common/Link_Types.h"
#include "Common/Peripheral_Class.h"

#include <QByteArray>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class MW_Wrapper;

class APP_Wrapper {
public:
    explicit APP_Wrapper(DEV_PERIPH_ENUM kind = DEV_PERIPH_UART);
    ~APP_Wrapper();
    APP_Wrapper(const APP_Wrapper &) = delete;
    APP_Wrapper &operator=(const APP_Wrapper &) = delete;

    // true only when this call opened the port and both reader threads run.
    bool APP_Open();
    // true when the port was open and is now closed.
    bool APP_Close();
    // Builds the command frame (command, 2, 0, data, CRC) and writes it; never waits.
    void APP_IF_Writeline(int cmd, int data);
    // "GET"/"SET" requests; the empty text QString() on failure.
    QVariant APP_Get_Serial_Settings(const IO_Frame &frame);
    // The machine's serial ports, as the "PORTS" request gives them; needs no
    // link, so any thread may ask, also after the link is gone.
    static Port_List APP_Available_Ports();
    // Sets the port name to the first element of the list.
    void APP_Update_Serial_Settings(const QVariantList &settings);

    bool APP_IF_Is_Data_Available();
    std::optional<QByteArray> APP_IF_UART_Read();

    bool APP_Parsed_Data_Available();
    std::optional<Parsed_Frame> APP_Parsed_Data_Get_Read();
    void APP_Parsed_Data_Set_Read(const Parsed_Frame &frame);
    // Blocks until a Parsed_Frame waits, APP_Parsed_Data_Wake() is called,
    // the link fails or timeout_ms has passed (no limit when negative); true
    // when a Parsed_Frame waits. Teardown wakes a waiting thread too.
    bool APP_Parsed_Data_Wait(int timeout_ms = -1);
    void APP_Parsed_Data_Wake();

    bool APP_Is_Read_Available();
    std::optional<Response_Record> APP_Get_Read();
    void APP_Set_Read(const Response_Record &record);

    // Tears the whole stack down (the UART channel puts back its settings).
    // A second call does nothing.
    void APP_Teardown();

    // Answers the link's full queues dropped since the last take (see
    // Kolvane_Mod::Kolvane_Dropped_Count); `take` starts the count again from 0.
    qint64 APP_Dropped_Count(bool take = false);

private:
    // Runs operation on the stack, or answers fallback once it is torn down
    // or when the operation fails.
    template <class R, class Operation> R forward(R fallback, Operation &&operation);

    std::unique_ptr<MW_Wrapper> mw_obj;
    // Teardown waits until no other thread is inside an operation.
    std::mutex gate_mutex;
    std::condition_variable gate_cv;
    int gate_users = 0;
};
