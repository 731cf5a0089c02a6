// The layout writer, the free-form writer and the free-form reader: pure
// text processing, independent of channels and devices.
//
// Writers work on a Record: the line under construction in the channel's
// code page, and whether the last write left it open with '$'.  A finished
// record is handed to Record::end(), which appends CR LF and passes it on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/codepage.h"
#include "textio/item.h"

namespace kvam {

class Record {
 public:
  virtual ~Record() = default;
  std::string line;   // bytes of the current record (code page of the channel)
  bool open = false;  // the last write ended with '$'
  EncodedTexts texts; // the code-page bytes of the text items written here
  // Ends the current record: emits line + CR LF, clears line and open.
  virtual void end() = 0;
};

// A parsed layout such as "(1X,'F=',E14.7,/,(7X,4E17.8))".  Literals are kept
// in UTF-8 and converted to the channel's code page when written.
class Layout {
 public:
  explicit Layout(std::string_view source);
  ~Layout();
  Layout(Layout&&) noexcept;
  Layout& operator=(Layout&&) noexcept;
  struct Impl;
  const Impl& impl() const { return *impl_; }
  // The layout text it was parsed from.
  std::string_view source() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// The cached parse of a layout text (parsed on first use).
const Layout& layout_of(std::string_view source);

// Writes the items with the layout onto the record.
void write_layout(Record& rec, const Layout& layout, std::span<const Item> items, CodePage cp);

// Record length at which a free-form record is broken.
inline constexpr int FREE_RECORD_LENGTH = 80;

// Writes a free-form record of the items.  Without items: ends an open line,
// or writes an empty record.
void write_free(Record& rec, std::span<const Item> items, CodePage cp);

// The 24-character free-form form of a double and the 12-character form of an
// integer (exposed for tests and benchmarks).
std::string free_real(double x);
std::string free_int(std::int32_t v);

// A source of input lines for the free-form reader.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Next line without its line end (LF or CR LF); false at end of input.
  virtual bool next_line(std::string& line) = 0;
};

// Reads one free-form answer into the targets, starting on a fresh line.
// Returns 0 on success, -1 at end of input, a positive value when the answer
// cannot be read.  Without targets one line is consumed.
int read_free(LineSource& src, std::span<const Target> targets);

}  // namespace kvam
