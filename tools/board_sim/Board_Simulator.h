#pragma once

// Serves one pseudo-terminal: a client opens its slave side as a serial port
// and talks to the simulated board through it.

#include "Board_Responder.h"
#include "Frame_Log.h"
#include "Input_Scanner.h"
#include "Sim_Options.h"
#include "Stk500_Bootloader.h"

#include <csignal>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class Board_Simulator {
public:
    explicit Board_Simulator(const Sim_Options &options);
    ~Board_Simulator();
    Board_Simulator(const Board_Simulator &) = delete;
    Board_Simulator &operator=(const Board_Simulator &) = delete;

    // Opens the terminal, prints its slave path as the first line of standard
    // output and serves until SIGTERM or SIGINT. Returns the exit status.
    int run();

private:
    struct Out_Byte {
        std::uint8_t value;
        std::int64_t due_ns; // CLOCK_MONOTONIC
    };

    bool open_terminal();
    bool client_present() const;
    // Waits once for input, writability or the next output deadline.
    bool serve(const sigset_t &wait_mask);
    void receive(std::int64_t now_ns);
    void handle(const Input_Scanner::Message &message, std::int64_t done_ns);
    void schedule(const std::vector<std::uint8_t> &bytes, std::int64_t start_ns);
    void schedule_at_once(const std::vector<std::uint8_t> &bytes, std::int64_t start_ns);
    void send_due(std::int64_t now_ns);
    void on_open();
    void on_closed();
    void hang_up();
    void forget_session();
    void flush_client_input() const;
    std::vector<std::uint8_t> garbage() const;

    const Sim_Options options_;
    const std::int64_t byte_ns_; // one byte of 10 bits on the line; 0 when unpaced
    Board_Responder responder_;
    Stk500_Bootloader bootloader_;
    Input_Scanner scanner_;
    Frame_Log log_;

    int master_ = -1;
    std::string slave_path_;
    bool client_open_ = false;
    bool write_blocked_ = false;
    bool garbage_pending_ = false;
    unsigned frames_received_ = 0;
    std::int64_t rx_free_ns_ = 0; // when the modelled receive line is idle again
    std::int64_t tx_free_ns_ = 0; // likewise for the transmit line
    std::deque<Out_Byte> output_;
};
