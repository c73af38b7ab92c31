#include "APP/GUI_Worker.h"

#include "Evaluation/Board_Limits.h"
#include "MW/Frame_Protocol_Parser.h"

#include <algorithm>

namespace {
template <std::size_t N> bool All_Filled(const std::array<std::optional<int>, N> &parts) {
    return std::all_of(parts.begin(), parts.end(), [](const auto &s) { return s.has_value(); });
}

template <std::size_t N> void Empty(std::array<std::optional<int>, N> &parts) {
    parts.fill(std::nullopt);
}
} // namespace

gui_worker::gui_worker(APP_Wrapper &uart_obj)
    : QObject(nullptr)
    , uart_obj_(uart_obj) {}

void gui_worker::Set_Pause(bool value) {
    {
        std::lock_guard<std::mutex> lock(pause_mutex);
        pause.store(value);
    }
    pause_cv.notify_all();
    if (value) {
        uart_obj_.APP_Parsed_Data_Wake();
    }
}

bool gui_worker::Port_Open() {
    return uart_obj_
        .APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("OPEN")})
        .toBool();
}

void gui_worker::Wait_Until_Stopped() {
    const std::lock_guard<std::mutex> lock(run_mutex);
}

void gui_worker::doWork() {
    const std::lock_guard<std::mutex> running(run_mutex);
    // A lost port is reported once per start; the main window stops the
    // worker in answer, and until then there is nothing more to say.
    bool loss_reported = false;
    while (!pause.load()) {
        if (!Port_Open()) {
            if (!loss_reported) {
                loss_reported = true;
                emit disconnect_signal(connection.load());
            }
            // Nothing more can happen on this connection but the stop.
            std::unique_lock<std::mutex> lock(pause_mutex);
            pause_cv.wait(lock, [this] { return pause.load(); });
            continue;
        }
        // No time limit: a frame, the stop or a failure of the link wakes it.
        if (!uart_obj_.APP_Parsed_Data_Wait()) {
            continue;
        }
        const std::optional<Parsed_Frame> frame = uart_obj_.APP_Parsed_Data_Get_Read();
        if (frame) {
            Handle_Frame(*frame);
        }
    }
}

void gui_worker::Handle_Frame(const Parsed_Frame &frame) {
    if (frame.cmd == Frame_Protocol_Parser::RSP_PPC_STATUS) {
        response_error = frame.data0;
        if (response_error == 0) {
            response_arr[0] = (frame.data1 & 0x02) >> 1;
            response_arr[1] = frame.data1 & 0x01;
        } else {
            emit error_signal(response_error, connection.load());
        }
    }
    // An error answer silences everything until the next clean answer 16.
    if (response_error == 0) {
        switch (frame.cmd) {
        case Frame_Protocol_Parser::RSP_PPC_DATA:
            response_arr[2] = frame.data0;
            response_arr[3] = (frame.data1 & 0xE0) >> 5;
            response_arr[4] = frame.data1 & 0x1F;
            break;
        case Frame_Protocol_Parser::RSP_VERSION_MAJOR:
            version_arr[0] = frame.data0;
            emit ver_cmd_signal(Board_Limits::FEATURE, connection.load());
            break;
        case Frame_Protocol_Parser::RSP_VERSION_FEATURE:
            version_arr[1] = frame.data0;
            emit ver_cmd_signal(Board_Limits::MINOR, connection.load());
            break;
        case Frame_Protocol_Parser::RSP_VERSION_MINOR:
            version_arr[2] = frame.data0;
            break;
        default:
            break;
        }
    }
    if (All_Filled(response_arr)) {
        uart_obj_.APP_Set_Read(Response_Record{*response_arr[0], *response_arr[1], *response_arr[2],
                                               *response_arr[3], *response_arr[4]});
        emit logbox_signal(connection.load());
        Empty(response_arr);
    }
    if (All_Filled(version_arr)) {
        emit version_signal(*version_arr[0], *version_arr[1], *version_arr[2], connection.load());
        Empty(version_arr);
        // A record still under assembly belongs to the time before the version.
        Empty(response_arr);
    }
}
