// Test helpers of the text layer: a record that collects the bytes of every
// ended record, and a line source over a list of lines.
#pragma once

#include <string>
#include <vector>

#include "textio/format.h"

namespace kvam::test {

struct Sink : Record {
  std::string out;  // every ended record, each followed by CR LF
  void end() override {
    out += line;
    out += "\r\n";
    line.clear();
    open = false;
  }
  // What a reader of the device sees so far: the ended records and the
  // pending text of an open line.
  std::string shown() const { return out + line; }
};

struct Lines : LineSource {
  std::vector<std::string> lines;
  std::size_t next = 0;
  explicit Lines(std::vector<std::string> l) : lines(std::move(l)) {}
  bool next_line(std::string& line) override {
    if (next == lines.size()) return false;
    line = lines[next++];
    return true;
  }
};

}  // namespace kvam::test
