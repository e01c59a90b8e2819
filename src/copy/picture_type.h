#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The file type of picture bytes by their first bytes: "jpg", "tga", "gif",
// "png", "bmp", "pcx", "tiff", "ico", "cur", "iff" or "ani"; for anything
// else (empty bytes too) the text "你杯具了 无法识别 特征码:" followed by
// the first ten bytes in upper-case hex. GBK.
std::string detectPictureType(std::string_view bytes);

// The extension a description picture file gets: detectPictureType's answer
// when it recognised the type, else kUnknownPictureExtension. The message
// text never becomes part of a file name, since its colon cannot stand in a
// Windows file name.
std::string pictureFileExtension(std::string_view bytes);
inline constexpr std::string_view kUnknownPictureExtension = "bin";

// Whether bytes are a picture by their first bytes: a type
// detectPictureType recognises, except for the two texts its table takes
// for pictures, a web page opening with a document-type declaration ("jpg")
// and a text opening with a line feed ("pcx", whose real files carry a
// version and an encoding byte next).
bool isPicture(std::string_view firstBytes);

// Why bytes are no picture, for logs and reports: "not a picture: starts
// with " and the first bytes, as text up to the first blank, ">" or byte
// that is not printable ASCII, in hex when there is no such text ("<html",
// "1F8B0800000000000003").
std::string notAPictureReason(std::string_view firstBytes);

}  // namespace tessaly
