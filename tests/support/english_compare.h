// Test support for the English texts: a transcript or file in English must
// hold the same records as the Russian one, with the same numbers in each,
// and nothing but ASCII.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace kvam::test {

// The records of a channel's bytes (each ends with CR LF; a rest without one
// is a record of its own, so that it is compared too).
inline std::vector<std::string> records_of(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t e = bytes.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back(bytes.substr(pos));
      break;
    }
    out.push_back(bytes.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

// The numbers of a record as written: signs, digits, point and exponent
// letter (E or D).  A comma between digits counts as a decimal point, so
// that "0,8" of a Russian text and "0.8" of its English form are one number.
inline std::vector<std::string> numbers_of(std::string record) {
  for (std::size_t i = 1; i + 1 < record.size(); ++i)
    if (record[i] == ',' && std::isdigit(static_cast<unsigned char>(record[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(record[i + 1])))
      record[i] = '.';
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([ED][-+]?\d+)?)");
  std::vector<std::string> out;
  for (std::sregex_iterator it(record.begin(), record.end(), number), end; it != end; ++it)
    out.push_back(it->str());
  return out;
}

// The English notice of the batch input names the keys of a run, where the
// Russian one says "any key": those numbers are the English text's own.
inline std::string without_key_names(std::string english_record) {
  for (const std::string phrase : {"keys 1, 8 and 9"})
    if (auto p = english_record.find(phrase); p != std::string::npos) english_record.erase(p, phrase.size());
  return english_record;
}

inline void expect_ascii(const std::string& bytes, const std::string& what) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) > 0x7F) {
      ADD_FAILURE() << what << ": byte 0x" << std::hex << int(static_cast<unsigned char>(bytes[i])) << std::dec
                    << " at " << i << " in \"" << bytes.substr(i > 40 ? i - 40 : 0, 80) << "\"";
      return;
    }
}

// The English bytes hold the records of the Russian ones, with the same
// numbers in each, and are plain ASCII.
inline void expect_same_but_english(const std::string& russian, const std::string& english, const std::string& what) {
  expect_ascii(english, what);
  const auto ru = records_of(russian), en = records_of(english);
  EXPECT_EQ(en.size(), ru.size()) << what << ": records";
  // The first record that differs tells; the ones after it would only echo it.
  for (std::size_t i = 0; i < ru.size() && i < en.size(); ++i) {
    if (numbers_of(without_key_names(en[i])) == numbers_of(ru[i])) continue;
    ADD_FAILURE() << what << ", record " << i + 1 << " has other numbers:\n  ru: " << ru[i] << "\n  en: " << en[i];
    return;
  }
}

}  // namespace kvam::test
