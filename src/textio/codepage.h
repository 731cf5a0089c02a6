// Conversion between UTF-8 (the texts of the sources) and the single-byte
// code pages of the channels.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textio/item.h"

namespace kvam {

// Appends the code-page bytes of a UTF-8 text.  ASCII passes unchanged; a
// character the code page lacks becomes '?'.
void append_codepage(std::string& out, std::string_view utf8, CodePage cp);
std::string to_codepage(std::string_view utf8, CodePage cp);

// Appends the UTF-8 form of code-page bytes, as a DOS display shows them:
// in CP866 the control byte 0x0F is the sun symbol and 0xFF a no-break space.
void append_utf8(std::string& out, std::string_view bytes, CodePage cp);
std::string to_utf8(std::string_view bytes, CodePage cp);

// The code-page bytes of the texts a channel writes again and again (the
// fixed labels of report lines: a population run writes each of them some
// 200,000 times), each encoded once.  A text is looked up by where it lies and
// then compared byte for byte, so that a text changed in place, or another
// text at the same place, is encoded anew: the bytes are always those of
// append_codepage.
class EncodedTexts {
 public:
  // The bytes of `utf8` in `cp`; valid until the next call.
  std::string_view of(std::string_view utf8, CodePage cp);

 private:
  // Texts longer than this are encoded at every call, into `long_`.
  static constexpr std::size_t kLongest = 240;
  struct Entry {
    const char* at = nullptr;
    CodePage cp = CodePage::CP866;
    std::string utf8, bytes;
  };
  std::array<Entry, 64> entries_;
  std::string long_;
};

// True when the text is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace kvam
