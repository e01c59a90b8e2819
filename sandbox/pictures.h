#pragma once

#include <string>

#include "catalogue.h"

namespace tessaly {

// Real picture bytes with the right magic numbers, small and different per
// seed: a 16 x 16 JPEG (an embedded image with a comment naming the seed), a
// 16 x 16 PNG and BMP in a colour of the seed, a 1 x 1 GIF89a.
std::string pictureBytes(CataloguePicture::Kind kind, int seed);
std::string pictureContentType(CataloguePicture::Kind kind);

}  // namespace tessaly
