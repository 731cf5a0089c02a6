/*
 * Builds an indented JSON text by appending to one string. Keys and values first pass through
 * before_value, which writes the comma and line break due after the preceding member. A key sets
 * after_key_, so its value follows on the same line. The begin calls push a level and the end
 * calls pop it; the stack's depth gives the indent. Callers must pair these calls and follow each
 * key with its value, as nothing here checks it.
 */
#include "textio/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvam {

std::string shortest_double(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so r.ptr marks the end.
  std::string s(buf, r.ptr);
  // A whole number stays a real for the reader: "17" → "17.0".
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  // Unsigned, because a signed UTF-8 byte above 0x7f would be negative and pass the control
  // character test below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string json_number(double v) {
  std::string s = shortest_double(v);
  return std::isfinite(v) ? s : "\"" + s + "\"";
}

void JsonWriter::newline() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& l = levels_.back();
  if (!l.empty) out_ += ',';
  l.empty = false;
  newline();
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  levels_.push_back({true});
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back({false});
  return *this;
}

JsonWriter& JsonWriter::end_object() { return end_array(); }

JsonWriter& JsonWriter::end_array() {
  // Copied before the pop destroys the level. Popping first also indents the closing bracket like
  // its opening line; an empty container stays on one line, as "{}" or "[]".
  const bool object = levels_.back().object, empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) newline();
  out_ += object ? '}' : ']';
  if (levels_.empty()) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
  before_value();
  out_ += json_string(k);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(double v) {
  before_value();
  out_ += json_number(v);
  if (levels_.empty()) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::value(long long v) {
  before_value();
  out_ += std::to_string(v);
  if (levels_.empty()) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::value(bool v) {
  before_value();
  out_ += v ? "true" : "false";
  if (levels_.empty()) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view v) {
  before_value();
  out_ += json_string(v);
  if (levels_.empty()) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  if (levels_.empty()) out_ += '\n';
  return *this;
}

// Pushes no level, so the elements get no line breaks: 1 and 2.5 give "[1.0, 2.5]".
JsonWriter& JsonWriter::numbers(std::span<const double> v) {
  before_value();
  out_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out_ += ", ";
    out_ += json_number(v[i]);
  }
  out_ += ']';
  if (levels_.empty()) out_ += '\n';
  return *this;
}

}  // namespace kvam
