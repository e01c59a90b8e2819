#include "xml/xml_syntax.h"

#include <algorithm>

#include "text/per_thread.h"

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
  return solid > 1 || (solid == 1 && last != '/');
}

}  // namespace

bool isXmlSpaceOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isXmlSpace);
}

std::string_view joinAroundEquals(std::string_view tag, std::string& buffer) {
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
  bool inside = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (tag[i] == '"') {
      inside = !inside;
    } else if (tag[i] == ' ' && !inside) {
      segments.push_back(tag.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view rest = tag.substr(start);
  if (!tag.empty() && tag.back() == '/') {
    segments.push_back(rest.substr(0, rest.size() - 1));
    segments.push_back("/");
  } else {
    segments.push_back(rest);
  }
}

bool parseTag(std::string_view tag, XmlNode& record, std::string& buffer) {
  record.name.clear();
  record.text.clear();
  record.attributes.clear();
  record.children.clear();
  const std::string_view joined = joinAroundEquals(tag, buffer);
  // Most tags are a bare name; they need no segment list.
  if (joined.find(' ') == std::string_view::npos && joined.find('"') == std::string_view::npos &&
      (joined.empty() || joined.back() != '/')) {
    record.name.assign(joined);
    return true;
  }
  static PerThread<std::vector<std::string_view>>* perThread =
      new PerThread<std::vector<std::string_view>>();
  std::vector<std::string_view>& segments = perThread->get();
  splitTagSegments(joined, segments);
  record.name.assign(segments.front());
  bool first = true;
  for (std::string_view segment : segments) {
    if (!isToken(segment)) continue;
    if (first) {
      first = false;
      continue;
    }
    const std::size_t equals = segment.find('=');
    if (equals == std::string_view::npos) return false;
    XmlAttribute& attribute = record.attributes.emplace_back();
    attribute.name.assign(segment.substr(0, equals));
    for (char c : segment.substr(equals + 1)) {
      if (c != '"') attribute.value.push_back(c);
    }
  }
  return true;
}

}  // namespace tessaly
