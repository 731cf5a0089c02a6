// The files named on the command line (the trace and the record) must not be
// files the program reads or writes itself: a trace named DIALOUT2 would be
// written over by the log, a record that is the console input would be read
// back as it grows.  Checked before the first question.
#pragma once

#include <string>

namespace kvam {

struct Options;

// Empty when the trace and record files of `opt` are safe to use; otherwise
// the whole message ("kvam: the trace file X cannot be created: ...").
// Refused: a name of one of the program's own files in the current folder
// (the log, the printer, the debug file, the population search's files),
// whether they exist yet or not; the console input, the problem file or the
// other option's file, by identity (device and inode) where the file exists,
// or by name.
// `console_input` is the descriptor the answers are read from (standard
// input; -1: none to compare).
std::string own_file_clash(const Options& opt, int console_input = 0);

}  // namespace kvam
