#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_tree.h"

// Pieces of the XML syntax shared by the loader and the attribute editor.
namespace tessaly {

inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isXmlSpaceOnly(std::string_view text);

// Removes every run of whitespace right before or after an "=".
std::string_view joinAroundEquals(std::string_view tag, std::string& buffer);

// Cuts a tag at spaces outside double quotes. Empty runs are segments too;
// a tag ending in "/" gives its rest without that "/" and then a "/".
// Hands each segment to `take` in turn, without keeping them, and stops
// early when `take` answers false; false then.
template <typename Take>
bool forEachTagSegment(std::string_view tag, Take&& take) {
  bool inside = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (tag[i] == '"') {
      inside = !inside;
    } else if (tag[i] == ' ' && !inside) {
      if (!take(tag.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  const std::string_view rest = tag.substr(start);
  if (!tag.empty() && tag.back() == '/') return take(rest.substr(0, rest.size() - 1)) && take("/");
  return take(rest);
}

void splitTagSegments(std::string_view tag, std::vector<std::string_view>& segments);

// Reads a start tag or an empty-element tag (the piece up to its last ">")
// into record's name and attributes: malformed for an attribute without
// "=", tooManyAttributes when it would take more than attributesLeft, which
// counts down by the attributes read.
XmlLoadFailure parseTag(std::string_view tag, XmlNode& record, std::string& buffer,
                        std::size_t& attributesLeft);

}  // namespace tessaly
