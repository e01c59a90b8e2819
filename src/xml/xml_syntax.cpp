/*
 * Implements the tag helpers declared in xml_syntax.h. The loader hands parseTag each start-tag
 * piece. parseTag joins whitespace around "=", cuts the result into segments, and reads the first
 * segment as the name and the rest as attributes; editAttributes in xml_tree.cpp reuses the
 * joining and splitting.
 */
#include "xml/xml_syntax.h"

#include <algorithm>

namespace tessaly {
namespace {

// A segment counts when it holds something besides whitespace and is not a
// lone "/".
bool isToken(std::string_view segment) {
  std::size_t solid = 0;
  char last = 0;
  for (char c : segment) {
    if (!isXmlSpace(c)) {
      ++solid;
      last = c;
    }
  }
  // Example: " a " and "ab" count, while " / " and "" do not; this drops the empty runs and the
  // lone "/" that forEachTagSegment hands out.
  return solid > 1 || (solid == 1 && last != '/');
}

}  // namespace

bool isXmlSpaceOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isXmlSpace);
}

std::string_view joinAroundEquals(std::string_view tag, std::string& buffer) {
  // Without "=" the tag itself comes back and buffer is untouched; otherwise the answer views
  // buffer, so buffer must outlive it. Example: a = "x" becomes a="x".
  if (tag.find('=') == std::string_view::npos) return tag;
  buffer.clear();
  bool afterEquals = false;
  for (char c : tag) {
    if (c == '=') {
      while (!buffer.empty() && isXmlSpace(buffer.back())) buffer.pop_back();
      buffer.push_back(c);
      afterEquals = true;
    } else if (afterEquals && isXmlSpace(c)) {
      continue;
    } else {
      buffer.push_back(c);
      afterEquals = false;
    }
  }
  return buffer;
}

void splitTagSegments(std::string_view tag, std::vector<std::string_view>& segments) {
  segments.clear();
  forEachTagSegment(tag, [&](std::string_view segment) {
    segments.push_back(segment);
    return true;
  });
}

XmlLoadFailure parseTag(std::string_view tag, XmlNode& record, std::string& buffer,
                        std::size_t& attributesLeft) {
  record.name.clear();
  record.text.clear();
  record.attributes.clear();
  record.children.clear();
  const std::string_view joined = joinAroundEquals(tag, buffer);
  // Most tags are a bare name; they need no segments.
  if (joined.find(' ') == std::string_view::npos && joined.find('"') == std::string_view::npos &&
      (joined.empty() || joined.back() != '/')) {
    record.name.assign(joined);
    return XmlLoadFailure::none;
  }
  XmlLoadFailure failure = XmlLoadFailure::none;
  bool named = false;
  bool first = true;
  forEachTagSegment(joined, [&](std::string_view segment) {
    // The first segment becomes the name even when it is empty, as for a tag that begins with a
    // space.
    if (!named) {
      record.name.assign(segment);
      named = true;
    }
    if (!isToken(segment)) return true;
    // The first token is the name already taken, so attributes start with the next one.
    if (first) {
      first = false;
      return true;
    }
    const std::size_t equals = segment.find('=');
    if (equals == std::string_view::npos) {
      failure = XmlLoadFailure::malformed;
      return false;
    }
    // attributesLeft belongs to the caller, so during a load it counts down over every tag of the
    // document, not per tag.
    if (attributesLeft == 0) {
      failure = XmlLoadFailure::tooManyAttributes;
      return false;
    }
    --attributesLeft;
    XmlAttribute& attribute = record.attributes.emplace_back();
    attribute.name.assign(segment.substr(0, equals));
    // Every double quote is dropped wherever it stands; single quotes stay, so a='x' keeps them in
    // the value.
    for (char c : segment.substr(equals + 1)) {
      if (c != '"') attribute.value.push_back(c);
    }
    return true;
  });
  return failure;
}

}  // namespace tessaly
