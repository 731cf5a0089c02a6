// The files of fixed name the program writes in the current folder (the
// log, the printer, the debug file, the population search's files), and
// when two names reach one file: what the dialogue's trace and record
// (shell/own_files.h) and kvam solve's files are checked against.
#pragma once

#include <string>

namespace kvam {

// What `name` is ("the log file DIALOUT2") when it reaches one of the
// program's files of fixed name in the current folder, existing or not;
// otherwise empty.
std::string fixed_file_named(const std::string& name);
// Whether `a` and `b` name one file: by identity (device and inode) where
// both exist (a device is never one file with anything), by resolved path
// where one does not exist yet.
bool same_file(const std::string& a, const std::string& b);

}  // namespace kvam
