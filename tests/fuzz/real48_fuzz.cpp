// Fuzz target: the 6-byte real codec and the way a 6-byte value is shown and saved again.
//   bytes 0..5   a 6-byte real as a case file holds it
//   bytes 6..13  (when present) an 8-byte real to be written as a 6-byte one
// Checked: a 6-byte value encodes back to its own bytes; the text a window shows for it reads back
// to the same bytes (open, then save, changes nothing); writing an 8-byte real either keeps 40 bits of
// it, gives 0 below the smallest 6-byte value, or refuses with the runtime's fault.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/numbers.h"
#include "core/real48.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const double v = arvale::DecodeReal48(data);
    if (data[0] == 0) {
        if (v != 0) std::abort();
    } else {
        if (std::memcmp(arvale::EncodeReal48(v).data(), data, 6) != 0) std::abort();
        const double shown = arvale::StrToFloat(arvale::FormatShortestReal48(v));
        if (std::memcmp(arvale::EncodeReal48(shown).data(), data, 6) != 0) std::abort();
    }

    if (size < 14) return 0;
    const double d = arvale::DecodeDouble(data + 6);
    try {
        const double back = arvale::DecodeReal48(arvale::EncodeReal48(d).data());
        if (back == 0) {
            if (std::fabs(d) >= std::ldexp(1.0, -128)) std::abort();  // only what falls below 2^-128 is lost
        } else if (std::fabs(back - d) > std::fabs(d) * std::ldexp(1.0, -40)) {
            std::abort();
        }
    } catch (const arvale::MathError&) {
        if (!std::isnan(d) && std::fabs(d) < std::ldexp(1.0, 126)) std::abort();  // refused only beyond range
    }
    return 0;
}
