/*
 * Hands out stored answers in order, and keys sorted by the poll count that key_waiting()
 * advances.
 */
#include "textio/scripted_console.h"

namespace kvam {

bool ScriptedConsole::read_line(std::string& line) {
  if (next_ >= lines_.size()) return false;
  line = lines_[next_++];
  return true;
}

bool ScriptedConsole::key_waiting() {
  ++polls;
  return !keys_.empty() && keys_.begin()->first <= polls;
}

int ScriptedConsole::read_key() {
  if (keys_.empty()) return 0;
  // The poll number is not compared here, so a key not yet due is returned too.
  int key = keys_.begin()->second;
  keys_.erase(keys_.begin());
  return key;
}

}  // namespace kvam
