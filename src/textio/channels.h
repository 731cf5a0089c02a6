// The channels of the system under their names.  Every write, read and open
// names its channel by one of these; the numbers are those the users' files
// and the dialogue's device answers know.
#pragma once

namespace kvam {

inline constexpr int CONSOLE = 0;      // the console itself (output and input)
inline constexpr int PRINTER = 1;      // "PRNN": the printer, a plain file
inline constexpr int DISPLAY = 2;      // "CON": the display opened as a channel
inline constexpr int REPORT_FILE = 3;  // the report file the user names (created new)
inline constexpr int LOG = 4;          // "DIALOUT2": the log of what the display shows
inline constexpr int ANSWER_FILE = 5;  // the answer file of batch mode (read only)
inline constexpr int DEBUG_UNIT = 19;  // "z_KVAM_OTLADKA.txt": the evaluation counts

// The population search's own files (its interim file shares 19 with the
// debug file: the two engines never run in one program).
inline constexpr int WARMUP_UNIT = 17;
inline constexpr int INTERIM_BEFORE_UNIT = 18;
inline constexpr int INTERIM_AFTER_UNIT = 19;
inline constexpr int RESULT_UNIT = 20;
inline constexpr int TARGET_UNIT = 21;
inline constexpr int BOUNDS_UNIT = 22;
inline constexpr int BOUNDS_OTL_UNIT = 23;

}  // namespace kvam
