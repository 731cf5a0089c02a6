// Conversion between UTF-8 (the texts of the sources) and the single-byte
// code pages of the channels.
#pragma once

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

// True when the text is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace kvam
