#pragma once

// Facts about the board and the tool's defaults that the windows and the
// command line share; the visual catalogue takes its values from here.

namespace Board_Limits {

// The three steps of the firmware-version handshake.
inline constexpr int MAJOR = 1;
inline constexpr int FEATURE = 2;
inline constexpr int MINOR = 3;

// The board restarts when its port opens; nothing is sent meanwhile.
inline constexpr int SETTLE_MS = 2000;
// How long one answer may take.
inline constexpr int ANSWER_TIMEOUT_MS = 1000;

// Full-scale VOUT1: the range and default of the start-up value.
inline constexpr double FS_VOUT_MIN = 0.1;
inline constexpr int FS_VOUT_MAX = 30;
inline constexpr int FS_VOUT_DEFAULT = 24;

// Where the flashing program and its configuration are looked for first.
inline constexpr char AVRDUDE_DEFAULT_PATH[] =
    "C:\\Program Files (x86)\\Arduino\\hardware\\tools\\avr\\bin\\avrdude.exe";
inline constexpr char AVRDUDE_CONF_DEFAULT_PATH[] =
    "C:\\Program Files (x86)\\Arduino\\hardware\\tools\\avr\\etc\\avrdude.conf";

} // namespace Board_Limits
