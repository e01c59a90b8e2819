#pragma once

#include <cstdint>

namespace tessaly {

// The Private Use Area characters that Windows code page 936, the
// program's reference for GBK, gives the GBK pairs GBK itself leaves
// undefined (glibc's GBK refuses them; Windows maps them):
// - the user-defined areas, row by row: AAA1-AFFE from U+E000, F8A1-FEFE
//   from U+E234, A140-A7A0 from U+E4C6 (trail 7F is no trail);
// - 255 more pairs in the GBK symbol rows and FE50-FEA0, in GBK order,
//   U+E766-U+E864.
// Measured under Wine: these 2,149 pairs are exactly where code page 936
// and glibc's GBK differ.

// The code point of GBK pair `lead` `trail`, or 0 when it is none of those.
std::uint32_t gbkPrivateUseCodePoint(unsigned lead, unsigned trail);

// The GBK pair (lead * 256 + trail) of code point `c`, or 0 when `c` is
// not one of those characters.
std::uint16_t gbkPairOfPrivateUse(std::uint32_t c);

}  // namespace tessaly
