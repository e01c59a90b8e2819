/*
 * Gives the address prefix used on systems other than Windows.
 */
#include "copy/local_address.h"

namespace tessaly {

std::string_view localAddressPrefix() { return "file://"; }

}  // namespace tessaly
