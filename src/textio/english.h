// The English forms of the system's texts (`kvam --lang en`).
//
// The Russian texts stay where they are, in the code that writes them; this
// table gives, for each Russian layout, an English layout with the same items
// in the same order, the same numeric descriptors and the same record ends
// (only the literal text, its padding and the decoration drawn around it
// differ), and for each Russian text item (a prompt line, a label of the
// free-form records) its English text.  Every English text is plain ASCII;
// the control byte of the input-error notice is kept.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kvam {

enum class Language : std::uint8_t { Russian, English };

struct Translation {
  std::string_view russian;  // a layout or a text item, exactly as the system writes it
  std::string_view english;
};

// The English form of a Russian layout or text; the text itself when the
// table has none (file names, numbers, the user's own words).
std::string_view english_of(std::string_view russian);

// The whole table (for the tests).
std::span<const Translation> english_table();

}  // namespace kvam
