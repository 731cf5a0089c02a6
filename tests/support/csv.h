// Test support: an RFC 4180 reader for the trace files (quoted fields, doubled
// quotes, CR LF or LF line ends), strict enough to catch a malformed file.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvam::test {

using CsvRow = std::vector<std::string>;

inline std::vector<CsvRow> parse_csv(const std::string& text) {
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  bool quoted = false, in_field = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = true;
      in_field = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      in_field = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
        throw std::runtime_error("CR without LF");
      if (c == '\r') ++i;
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      in_field = false;
    } else if (c == '"') {
      throw std::runtime_error("quote inside an unquoted field");
    } else {
      field.push_back(c);
      in_field = true;
    }
  }
  if (quoted) throw std::runtime_error("unterminated quote");
  if (in_field || !field.empty()) throw std::runtime_error("last row without a line end");
  return rows;
}

// A field as a double, exactly as strtod reads it.
inline double csv_double(const std::string& s) {
  char* end = nullptr;
  double x = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0') throw std::runtime_error("not a number: " + s);
  return x;
}

}  // namespace kvam::test
