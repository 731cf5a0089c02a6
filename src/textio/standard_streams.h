// The standard descriptors and the two signals of failed writes, made safe
// before anything else runs.
#pragma once

namespace kvam {

// A closed standard input, output or error (descriptor 0, 1 or 2) is taken
// by /dev/null opened for reading only, before any file is opened: no file of
// the program gets its number (a report would otherwise receive the console
// text or a diagnostic); reading it gives the end of input, writing it fails
// as writing a closed descriptor does.
//
// SIGPIPE and SIGXFSZ are ignored: a console that has gone away (`kvam |
// head`) and a file beyond the size limit make the write fail (EPIPE, EFBIG),
// which ends the program as every failed write does, with a diagnostic, its
// files flushed and status 2, instead of killing it with its files cut.
void prepare_standard_streams();

// The status of a program that wrote only through std::cout (the help and
// the version): 0, or 2 with a diagnostic when standard output refused it.
int standard_output_status();

}  // namespace kvam
