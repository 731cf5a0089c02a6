// A JSON text written in order: objects one member a line, arrays of numbers
// on one line.  Numbers are written in their shortest form that reads back as
// the same double (std::to_chars), with ".0" added to a whole number so that a
// reader sees a real; the non-finite values, which JSON cannot carry, become
// the strings "inf", "-inf" and "nan".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvam {

// The shortest text of `v` that reads back as `v`; "inf", "-inf", "nan" for
// the non-finite values (without quotes).
std::string shortest_double(double v);
// `s` as a JSON string: quoted, with '"', '\\' and the control characters
// escaped; other bytes (UTF-8) as they are.
std::string json_string(std::string_view s);
// `v` as a JSON value: a number, or one of the strings "inf", "-inf", "nan".
std::string json_number(double v);

class JsonWriter {
 public:
  // Members of the object being written (key, then its value).
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view k);
  JsonWriter& value(double v);
  JsonWriter& value(long long v);
  JsonWriter& value(int v) { return value(static_cast<long long>(v)); }
  JsonWriter& value(bool v);
  JsonWriter& value(std::string_view v);
  JsonWriter& value(const char* v) { return value(std::string_view(v)); }
  JsonWriter& null();
  // An array of numbers on one line.
  JsonWriter& numbers(std::span<const double> v);

  // The text so far; complete (with a final newline) once the outermost value
  // is closed.
  const std::string& text() const { return out_; }

 private:
  struct Level {
    bool object;
    bool empty = true;
  };
  void before_value();
  void newline();
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace kvam
