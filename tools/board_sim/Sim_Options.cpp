/*
 * Parses the simulator's command line into a Sim_Options with getopt_long, checks each numeric
 * value against its range, and produces the help text. Long options without a one-letter form get
 * ids from 256 up, so they cannot clash with a short option character. Parsing stops at the first
 * bad option or value and returns Error with a message that names the option as typed. --help
 * returns Help at once, before any later options are looked at.
 */
#include "Sim_Options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

enum Option_Id {
    OPT_HELP = 'h',
    OPT_VERSION_FW = 256,
    OPT_ORDER,
    OPT_ERROR_BYTE,
    OPT_DELAY_MS,
    OPT_BAUD,
    OPT_SILENT,
    OPT_GARBAGE,
    OPT_HANGUP_AFTER,
    OPT_FRAME_LOG,
    OPT_FLASH_OUT,
};

bool parse_number(const char *text, unsigned long max, unsigned long &value) {
    // Requiring a leading digit rejects what strtoul would otherwise accept: an empty string,
    // leading spaces or a sign. So "-1" cannot wrap to a huge value.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    // errno is cleared first so that a range error from strtoul can be told apart from a stale
    // value.
    errno = 0;
    char *end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    // Trailing characters also fail: for "12ms", end stops at 'm'.
    if (errno != 0 || *end != '\0' || parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

// Stores a number from min to max (the field's own maximum by default) into the field.
template <typename Field>
bool parse_into(const char *text, Field &field, unsigned long min = 0,
                unsigned long max = std::numeric_limits<Field>::max()) {
    // The upper bound is checked inside parse_number and the lower one here. For a uint8_t field,
    // "256" fails; with min 1, "0" fails.
    unsigned long value = 0;
    if (!parse_number(text, max, value) || value < min) {
        return false;
    }
    field = static_cast<Field>(value);
    return true;
}

bool parse_version(const std::string &text, Sim_Options &options) {
    unsigned long parts[3] = {};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = text.find('.', start);
        if ((i < 2) != (dot != std::string::npos)) {
            return false;
        }
        // The last part runs to the end of the string. An empty part, as in "1..3", fails the
        // digit check.
        const std::string part = text.substr(start, i < 2 ? dot - start : std::string::npos);
        if (!parse_number(part.c_str(), 255, parts[i])) {
            return false;
        }
        // After the third part dot is npos, and the start value that wraps to zero is never used.
        start = dot + 1;
    }
    options.fw_major = static_cast<std::uint8_t>(parts[0]);
    options.fw_feature = static_cast<std::uint8_t>(parts[1]);
    options.fw_minor = static_cast<std::uint8_t>(parts[2]);
    return true;
}

} // namespace

Sim_Options::Parse_Result Sim_Options::parse(int argc, char **argv, Sim_Options &options,
                                             std::string &error) {
    // The all-null entry ends the table for getopt_long.
    static const option long_options[] = {
        {"help", no_argument, nullptr, OPT_HELP},
        {"version-fw", required_argument, nullptr, OPT_VERSION_FW},
        {"order", required_argument, nullptr, OPT_ORDER},
        {"error-byte", required_argument, nullptr, OPT_ERROR_BYTE},
        {"delay-ms", required_argument, nullptr, OPT_DELAY_MS},
        {"baud", required_argument, nullptr, OPT_BAUD},
        {"silent", no_argument, nullptr, OPT_SILENT},
        {"garbage", required_argument, nullptr, OPT_GARBAGE},
        {"hangup-after", required_argument, nullptr, OPT_HANGUP_AFTER},
        {"frame-log", required_argument, nullptr, OPT_FRAME_LOG},
        {"flash-out", required_argument, nullptr, OPT_FLASH_OUT},
        {nullptr, 0, nullptr, 0},
    };
    // opterr = 0 stops getopt from printing its own messages, since the error text is built below.
    // Resetting optind lets parse run again on a fresh argv.
    opterr = 0;
    optind = 1;
    int id = 0;
    int index = -1;
    while ((id = getopt_long(argc, argv, "h", long_options, &index)) != -1) {
        // getopt_long sets index only for a recognised long option. Otherwise the option is named
        // from the argument just consumed, and resetting index keeps a stale value from naming the
        // next one.
        const std::string name = index >= 0 ? std::string("--") + long_options[index].name
                                            : std::string(argv[optind - 1]);
        index = -1;
        bool ok = true;
        switch (id) {
        case OPT_HELP:
            return Parse_Result::Help;
        case OPT_VERSION_FW:
            ok = parse_version(optarg, options);
            break;
        case OPT_ORDER:
            // Only these two exact spellings are accepted; "16, 17" with a space fails.
            ok = std::string(optarg) == "16,17" || std::string(optarg) == "17,16";
            options.status_first = std::string(optarg) == "16,17";
            break;
        case OPT_ERROR_BYTE:
            ok = parse_into(optarg, options.error_byte);
            break;
        case OPT_DELAY_MS:
            ok = parse_into(optarg, options.delay_ms);
            break;
        case OPT_BAUD:
            ok = parse_into(optarg, options.baud);
            break;
        case OPT_SILENT:
            options.silent = true;
            break;
        case OPT_GARBAGE:
            // 1u << 20 is 1048576, the limit the help text gives.
            ok = parse_into(optarg, options.garbage, 0, 1u << 20);
            break;
        case OPT_HANGUP_AFTER:
            // A minimum of 1 keeps 0, which the field uses for "never", from being given
            // explicitly.
            ok = parse_into(optarg, options.hangup_after, 1);
            break;
        case OPT_FRAME_LOG:
            // Only the path is stored; no file is opened here.
            options.frame_log = optarg;
            break;
        case OPT_FLASH_OUT:
            options.flash_out = optarg;
            break;
        // Because the option string does not begin with a colon, an unknown option and a missing
        // required value both arrive here as '?'.
        default:
            error = "unknown option or missing value: " + name;
            return Parse_Result::Error;
        }
        if (!ok) {
            error = "invalid value for " + name + ": " + (optarg ? optarg : "");
            return Parse_Result::Error;
        }
    }
    // Positional arguments are not taken; the first one left over is reported.
    if (optind < argc) {
        error = std::string("unexpected argument: ") + argv[optind];
        return Parse_Result::Error;
    }
    return Parse_Result::Run;
}

std::string Sim_Options::usage(const char *program) {
    // A raw string literal, so the text below is printed exactly as laid out.
    return std::string("Usage: ") + program + R"( [OPTIONS]

Fake controller board on a pseudo-terminal. Prints the terminal's device path
as the first line of standard output, then serves until SIGTERM or SIGINT
(exit status 0). SIGUSR1 hangs up at once (as --hangup-after does); after a
hang-up nothing more is served until SIGTERM or SIGINT.

Command frames (FF EF cmd len data0 data1 EF FF crcHi crcLo, CRC-16/MCRF4XX
over bytes 0..7, high byte first). Received bytes are resynchronised on FF EF;
frames with wrong markers or CRC are ignored. Every answer has length byte 02.
  15 (PPC write, data1 = code) -> 16 and 17:
       16: data0 = error byte (--error-byte),
           data1 = 0x02 (ACK) | parity, parity = popcount(code) & 1
       17: data0 = code (manual data),
           data1 = (code >> 5) << 5 (address, bits 7..5) | (code & 0x1F) (auto CRC)
  80 -> 81, 82 -> 83, 84 -> 85: data0 = major, feature, minor; data1 = 0
  other codes: logged, not answered

STK500 version 1 bootloader (as avrdude's "arduino" programmer speaks it):
an ATmega328P with 32 KiB flash, initially all FF. STK500 messages are
recognised once the client has sent STK_GET_SYNC (30 20) on this opening of the
port; until then only command frames are. A malformed message after that is
answered 15 (no sync).

Options:
  --version-fw MAJ.FEAT.MIN  firmware version answered (default 1.2.3)
  --order 16,17|17,16        order of the two answers to 15 (default 16,17)
  --error-byte N             error byte of answer 16, 0..255 (default 0)
  --delay-ms N               wait N ms after a complete command frame before
                             answering it (bootloader answers are not delayed)
  --baud N                   pace the line: every byte in either direction takes
                             10 bit times at N baud (8N1), as on a real line
                             (default 115200); 0 = unpaced, faster than any line
  --silent                   never answer anything
  --garbage N                send N garbage bytes (never FF, N <= 1048576) just
                             before the first command-frame answer after each
                             opening of the port
  --hangup-after N           on the N-th (N >= 1) valid frame received since start,
                             hang up (close the terminal) instead of answering
  --frame-log FILE           append one line per event, flushed at once:
                               OPEN                                a client opened the port
                               RX cmd=C len=L data0=D0 data1=D1    a valid frame (decimal)
                               CLOSED                              the client closed the port
                               HANGUP                              the simulator hung up
  --flash-out FILE           write the 32 KiB flash image (binary) whenever
                             programming mode is left
  -h, --help                 show this text
)";
}
