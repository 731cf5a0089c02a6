// The number forms of the text layer, written into caller-supplied buffers
// (no allocation).  Each function returns the number of characters written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvam::numform {

// Largest field the layout writer accepts (w of Iw, Fw.d, Ew.d, Dw.d, Aw).
inline constexpr int MAX_WIDTH = 255;

// Iw: right-aligned in w, minus sign when negative; w asterisks when the
// number does not fit.  out must hold w characters.
int integer(char* out, std::int64_t v, int w);

// Fw.d: fixed form with d digits after the point.  out must hold w characters.
int fixed(char* out, double x, int w, int d);

// Ew.d (letter 'E') and Dw.d (letter 'D'): 0.ddd...E+xx, with three exponent
// digits and no letter beyond +-99.  d >= 1.  out must hold w characters.
int exponent(char* out, double x, int w, int d, char letter);

// The 24-character free-form field of a double and the 12-character field of
// a 4-byte integer.
inline constexpr int FREE_REAL_WIDTH = 24;
inline constexpr int FREE_INT_WIDTH = 12;
int free_real(char* out, double x);
int free_int(char* out, std::int32_t v);

}  // namespace kvam::numform
