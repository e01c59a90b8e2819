#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The same conversion as utf8ToGbk (text/code_page.h), byte for byte, but
// through a table of code points that utf8ToGbk itself fills, each entry the
// first time that character is met: loading an item answer converts every
// byte of it, and runs of ASCII and a table lookup are many times faster
// than iconv. Stray and cut sequences and characters GBK cannot hold become
// "?" exactly as there. Safe to call from several threads.
std::string gbkFromUtf8(std::string_view utf8);

}  // namespace tessaly
