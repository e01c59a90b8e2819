// Loading: code-page conversion, CDATA extraction and the piece parser.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include "text/ascii_text.h"
#include "text/code_page.h"
#include "xml/xml_syntax.h"
#include "xml/xml_tree.h"

namespace tessaly {
namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

std::size_t findIgnoringCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() < lowerWord.size()) return std::string_view::npos;
  const std::size_t last = text.size() - lowerWord.size();
  for (std::size_t i = 0; i <= last; ++i) {
    std::size_t k = 0;
    while (k < lowerWord.size() && lowerAscii(text[i + k]) == lowerWord[k]) ++k;
    if (k == lowerWord.size()) return i;
  }
  return std::string_view::npos;
}

// The encoding named after the first "encoding" up to the next "?>", with
// "=" and quotes (double or single) removed, trimmed of spaces and in lower
// case.
std::string declaredEncoding(std::string_view text) {
  const std::size_t at = findIgnoringCase(text, "encoding");
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + 8);
  rest = rest.substr(0, rest.find("?>"));
  std::string value;
  for (char c : rest) {
    if (c != '=' && c != '"' && c != '\'') value.push_back(lowerAscii(c));
  }
  const std::size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

// Converts from UTF-8 to GBK when the declaration names utf-8 or when forced;
// a document declared gb2312 is never converted.
bool convertEncoding(std::string_view bytes, bool force, std::string& converted) {
  const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\0', bytes.size());
  const std::string_view text =
      nul ? bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()))
          : bytes;
  const std::string encoding = declaredEncoding(text);
  if (encoding == "gb2312") return false;
  if (encoding != "utf-8" && !force) return false;
  converted = utf8ToGbk(text);
  return true;
}

std::mt19937& markerRandom() {
  thread_local std::mt19937 generator(static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count() ^
      std::hash<std::thread::id>()(std::this_thread::get_id())));
  return generator;
}

// "@" and capital letters, a string that does not occur in bytes. After 100
// taken candidates the marker grows by one letter at a time; a marker longer
// than the document can never occur in it.
std::string makeMarker(std::string_view bytes, std::size_t length = 5) {
  std::uniform_int_distribution<int> letter('A', 'Z');
  for (;;) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string marker = "@";
      for (std::size_t i = 0; i < length; ++i)
        marker.push_back(static_cast<char>(letter(markerRandom())));
      if (bytes.find(marker) == std::string_view::npos) return marker;
    }
    ++length;
  }
}

// Replaces each CDATA section by marker "," k "." and keeps its content as
// section k. A "<![CDATA[" without a following "]]>" ends the extraction and
// stays in the text as it is. False when there is no section, and when
// there are more than mostSections (then `tooMany` is set).
bool extractCdata(std::string_view bytes, std::size_t mostSections, std::string& marker,
                  std::vector<std::string>& sections, std::string& extracted, bool& tooMany) {
  marker = makeMarker(bytes);
  std::size_t open = bytes.find(kCdataOpen);
  if (open == std::string_view::npos) return false;
  std::size_t copied = 0;
  while (open != std::string_view::npos) {
    const std::size_t close = bytes.find(kCdataClose, open + 1);
    if (close == std::string_view::npos) break;
    if (sections.size() == mostSections) {
      tooMany = true;
      return false;
    }
    sections.emplace_back(bytes.substr(open + kCdataOpen.size(), close - open - kCdataOpen.size()));
    extracted.append(bytes.substr(copied, open - copied));
    extracted.append(marker).push_back(',');
    extracted.append(std::to_string(sections.size())).push_back('.');
    copied = close + kCdataClose.size();
    open = bytes.find(kCdataOpen, copied);
  }
  extracted.append(bytes.substr(copied));
  return true;
}

// The last ">" of a piece. A description's piece is its start tag followed
// by kilobytes of text, so the search runs backwards with memrchr where the
// C library has it.
std::size_t lastGreaterThan(std::string_view piece) {
#ifdef __GLIBC__
  const void* hit = piece.empty() ? nullptr : memrchr(piece.data(), '>', piece.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - piece.data())
             : std::string_view::npos;
#else
  return piece.rfind('>');
#endif
}

// The closing tag's name is the piece without whitespace, "/" and ">".
bool closingNameEquals(std::string_view piece, std::string_view name) {
  std::size_t k = 0;
  for (char c : piece) {
    if (isXmlSpace(c) || c == '/' || c == '>') continue;
    if (k >= name.size() || name[k] != c) return false;
    ++k;
  }
  return k == name.size();
}

}  // namespace

bool XmlTree::load(std::string_view bytes, int forceUtf8, int quoteAwareSplit) {
  clear();
  std::string converted;
  std::string_view document = bytes;
  if (convertEncoding(bytes, forceUtf8 != 0, converted)) document = converted;
  std::string extracted;
  bool tooManySections = false;
  if (extractCdata(document, m_limits.cdataSections, m_marker, m_cdata, extracted, tooManySections))
    document = extracted;
  const XmlLoadFailure failure = tooManySections ? XmlLoadFailure::tooManyCdataSections
                                                 : parse(document, quoteAwareSplit != 0);
  if (failure != XmlLoadFailure::none) {
    clear();
    m_loadFailure = failure;
  }
  return failure == XmlLoadFailure::none;
}

std::string XmlTree::resolveCdata(std::string_view textBytes) const {
  if (m_cdata.empty() || m_marker.empty()) return std::string(textBytes);
  const std::size_t at = textBytes.find(m_marker);
  if (at == std::string_view::npos) return std::string(textBytes);
  const std::size_t stop = textBytes.find('.', at);
  std::size_t pos = at + m_marker.size() + 1;
  std::size_t n = 0;
  bool digits = false;
  for (; pos < textBytes.size() && pos < stop && textBytes[pos] >= '0' && textBytes[pos] <= '9';
       ++pos) {
    n = n * 10 + static_cast<std::size_t>(textBytes[pos] - '0');
    digits = true;
    if (n > m_cdata.size()) break;
  }
  if (!digits || n < 1 || n > m_cdata.size()) return std::string(textBytes);
  return m_cdata[n - 1];
}

XmlLoadFailure XmlTree::parse(std::string_view bytes, bool quoteAwareSplit) {
  std::vector<XmlNode> open;
  std::int32_t counter = 0;
  std::size_t elementsLeft = m_limits.elements;
  std::size_t attributesLeft = m_limits.attributes;
  std::string scratch;
  bool insideQuotes = false;

  // The next "<" at or after `from` that cuts the bytes into pieces.
  auto nextCut = [&](std::size_t from) -> std::size_t {
    if (!quoteAwareSplit) {
      const void* hit = from < bytes.size()
                            ? std::memchr(bytes.data() + from, '<', bytes.size() - from)
                            : nullptr;
      return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data())
                 : bytes.size();
    }
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] == '"')
        insideQuotes = !insideQuotes;
      else if (bytes[i] == '<' && !insideQuotes)
        return i;
    }
    return bytes.size();
  };

  auto handlePiece = [&](std::string_view piece) -> XmlLoadFailure {
    if (isXmlSpaceOnly(piece)) return XmlLoadFailure::none;
    if (piece[0] == '?' || piece[0] == '!') return XmlLoadFailure::none;
    const std::size_t g = lastGreaterThan(piece);
    if (g == std::string_view::npos) return XmlLoadFailure::malformed;
    const bool closing = piece[0] == '/';
    const bool empty = g >= 1 && piece[g - 1] == '/';
    if (closing && empty) return XmlLoadFailure::malformed;
    if (counter == std::numeric_limits<std::int32_t>::max()) return XmlLoadFailure::malformed;
    if (closing) {
      if (open.empty() || !closingNameEquals(piece, open.back().name))
        return XmlLoadFailure::malformed;
      ++counter;
      if (open.size() >= 2) open[open.size() - 2].children.push_back(counter);
      XmlNode& top = open.back();
      top.number = counter;
      for (std::int32_t child : top.children)
        m_nodes[static_cast<std::size_t>(child) - 1].parent = counter;
      if (isXmlSpaceOnly(top.text)) top.text.clear();
      m_nodes.push_back(std::move(top));
      open.pop_back();
      return XmlLoadFailure::none;
    }
    if (elementsLeft == 0) return XmlLoadFailure::tooManyElements;
    --elementsLeft;
    XmlNode& record = empty ? m_nodes.emplace_back() : open.emplace_back();
    const XmlLoadFailure tag = parseTag(piece.substr(0, g), record, scratch, attributesLeft);
    if (tag != XmlLoadFailure::none) return tag;
    if (empty) {
      ++counter;
      if (!open.empty()) open.back().children.push_back(counter);
      record.number = counter;
      return XmlLoadFailure::none;
    }
    record.text = resolveCdata(piece.substr(g + 1));
    return XmlLoadFailure::none;
  };

  std::size_t start = 0;
  std::size_t cut = nextCut(0);
  for (;;) {
    const XmlLoadFailure failure = handlePiece(bytes.substr(start, cut - start));
    if (failure != XmlLoadFailure::none) return failure;
    if (cut >= bytes.size()) break;
    start = cut + 1;
    cut = nextCut(start);
  }
  m_root = counter;
  m_deleted.assign(m_nodes.size(), false);
  return XmlLoadFailure::none;
}

}  // namespace tessaly
