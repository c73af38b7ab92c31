/*
 * Routes every application call through forward to the one MW_Wrapper it owns, and makes teardown
 * wait for calls already running. forward raises gate_users under gate_mutex before it uses the
 * stack and lowers it afterwards, then notifies gate_cv. APP_Teardown moves mw_obj out under the
 * same mutex, wakes a parsed-frame waiter, and waits on gate_cv until gate_users is zero before it
 * destroys the stack. From then on every call finds mw_obj empty and returns the fallback it
 * passed in.
 */
#include "APP/APP_Wrapper.h"

#include "Common/Link_Error.h"
#include "MW/MW_Wrapper.h"
#include "PHY/Peripheral/Base_Class/Serial_Class.h"

#include <chrono>

APP_Wrapper::APP_Wrapper(DEV_PERIPH_ENUM kind)
    : mw_obj(std::make_unique<MW_Wrapper>(kind)) {}

APP_Wrapper::~APP_Wrapper() {
    APP_Teardown();
}

// The pointer is copied under the lock, but the operation runs without it. A call that blocks,
// such as MW_Parsed_Data_Wait, therefore never holds gate_mutex, and teardown can still take the
// mutex to wake it.
template <class R, class Operation> R APP_Wrapper::forward(R fallback, Operation &&operation) {
    MW_Wrapper *mw = nullptr;
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        if (!mw_obj) {
            return fallback;
        }
        mw = mw_obj.get();
        ++gate_users;
    }
    R result = Link_Or_Default(std::move(fallback), [&] { return operation(*mw); });
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        --gate_users;
    }
    // Without this notify, teardown would still finish, but only when its next one-second wait ran
    // out and the predicate was checked again.
    gate_cv.notify_all();
    return result;
}

void APP_Wrapper::APP_Teardown() {
    std::unique_ptr<MW_Wrapper> stack;
    {
        std::unique_lock<std::mutex> lock(gate_mutex);
        stack = std::move(mw_obj); // no new operation starts from here on
        if (stack && gate_users > 0) {
            stack->MW_Parsed_Data_Wake(); // a thread may wait for frames without a limit
        }
        while (
            !gate_cv.wait_for(lock, std::chrono::seconds(1), [this] { return gate_users == 0; })) {
            qWarning() << "Device link: teardown waits for an operation on another thread";
        }
    }
    // The stack is destroyed outside the lock, so the MW_Wrapper destructor never runs while
    // gate_mutex is held. A second teardown finds stack empty and, with no caller inside, returns
    // at once.
    stack.reset();
}

bool APP_Wrapper::APP_Open() {
    return forward(false, [](MW_Wrapper &mw) { return mw.MW_Open(); });
}

bool APP_Wrapper::APP_Close() {
    return forward(false, [](MW_Wrapper &mw) { return mw.MW_Close(); });
}

void APP_Wrapper::APP_IF_Writeline(int cmd, int data) {
    // Operations with no result return a dummy true so that forward has a result type; the caller
    // drops the bool.
    forward(false, [&](MW_Wrapper &mw) {
        mw.MW_IF_Writeline(cmd, data);
        return true;
    });
}

QVariant APP_Wrapper::APP_Get_Serial_Settings(const IO_Frame &frame) {
    return forward(QVariant(QString()),
                   [&](MW_Wrapper &mw) { return mw.MW_Get_Serial_Settings(frame); });
}

Port_List APP_Wrapper::APP_Available_Ports() {
    // This call is static and does not go through forward, so it needs no stack and takes no part
    // in teardown's count.
    return Serial_Class::Available_Ports();
}

void APP_Wrapper::APP_Update_Serial_Settings(const QVariantList &settings) {
    forward(false, [&](MW_Wrapper &mw) {
        mw.MW_Update_Serial_Settings(settings);
        return true;
    });
}

bool APP_Wrapper::APP_IF_Is_Data_Available() {
    return forward(false, [](MW_Wrapper &mw) { return mw.MW_IF_Is_Data_Available(); });
}

std::optional<QByteArray> APP_Wrapper::APP_IF_UART_Read() {
    return forward(std::optional<QByteArray>(),
                   [](MW_Wrapper &mw) { return mw.MW_IF_UART_Read(); });
}

bool APP_Wrapper::APP_Parsed_Data_Available() {
    return forward(false, [](MW_Wrapper &mw) { return mw.MW_Parsed_Data_Available(); });
}

std::optional<Parsed_Frame> APP_Wrapper::APP_Parsed_Data_Get_Read() {
    return forward(std::optional<Parsed_Frame>(),
                   [](MW_Wrapper &mw) { return mw.MW_Parsed_Data_Get_Read(); });
}

void APP_Wrapper::APP_Parsed_Data_Set_Read(const Parsed_Frame &frame) {
    forward(false, [&](MW_Wrapper &mw) {
        mw.MW_Parsed_Data_Set_Read(frame);
        return true;
    });
}

bool APP_Wrapper::APP_Parsed_Data_Wait(int timeout_ms) {
    return forward(false, [&](MW_Wrapper &mw) { return mw.MW_Parsed_Data_Wait(timeout_ms); });
}

void APP_Wrapper::APP_Parsed_Data_Wake() {
    forward(false, [](MW_Wrapper &mw) {
        mw.MW_Parsed_Data_Wake();
        return true;
    });
}

bool APP_Wrapper::APP_Is_Read_Available() {
    return forward(false, [](MW_Wrapper &mw) { return mw.MW_Is_Read_Available(); });
}

std::optional<Response_Record> APP_Wrapper::APP_Get_Read() {
    return forward(std::optional<Response_Record>(),
                   [](MW_Wrapper &mw) { return mw.MW_Get_Read(); });
}

void APP_Wrapper::APP_Set_Read(const Response_Record &record) {
    forward(false, [&](MW_Wrapper &mw) {
        mw.MW_Set_Read(record);
        return true;
    });
}

qint64 APP_Wrapper::APP_Dropped_Count(bool take) {
    return forward(qint64(0), [take](MW_Wrapper &mw) { return mw.MW_Dropped_Count(take); });
}
