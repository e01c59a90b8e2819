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
void splitTagSegments(std::string_view tag, std::vector<std::string_view>& segments);

// Reads a start tag or an empty-element tag (the piece up to its last ">")
// into record's name and attributes; false for an attribute without "=".
bool parseTag(std::string_view tag, XmlNode& record, std::string& buffer);

}  // namespace tessaly
