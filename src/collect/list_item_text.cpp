#include "collect/list_item_text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "text/code_page.h"

namespace tessaly {

namespace {

// A numeric entity's character as GBK; nothing when it is not one GBK holds.
std::string numericEntity(std::string_view digits, bool hex) {
  std::uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  // GBK holds characters of the basic plane only.
  if (error != std::errc{} || end != digits.data() + digits.size() || code == 0 || code > 0xFFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return {};
  }
  std::string utf8;
  if (code < 0x80) {
    utf8 += static_cast<char>(code);
  } else if (code < 0x800) {
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    utf8 += static_cast<char>(0xE0 | (code >> 12));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
  const std::string gbk = utf8ToGbk(utf8);
  // The converter writes "?" for a character GBK lacks.
  return gbk == "?" && code != '?' ? std::string() : gbk;
}

// The character an entity at the start of `text` stands for, and the
// entity's length; length 0 when `text` starts with no entity known here.
std::pair<std::string, std::size_t> entityAt(std::string_view text) {
  static const std::array<std::pair<std::string_view, std::string_view>, 7> named = {{
      {"&amp;", "&"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&apos;", "'"},
      {"&nbsp;", " "},
      {"&#39;", "'"},
  }};
  for (const auto& [entity, character] : named) {
    if (text.substr(0, entity.size()) == entity) return {std::string(character), entity.size()};
  }
  if (text.size() < 4 || text[1] != '#') return {{}, 0};
  const bool hex = text[2] == 'x' || text[2] == 'X';
  const std::size_t digitsStart = hex ? 3 : 2;
  const std::size_t semicolon = text.find(';', digitsStart);
  if (semicolon == std::string_view::npos || semicolon > digitsStart + 8) return {{}, 0};
  std::string character = numericEntity(text.substr(digitsStart, semicolon - digitsStart), hex);
  if (character.empty()) return {{}, 0};
  return {std::move(character), semicolon + 1};
}

std::string decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '&') {
      auto [character, length] = entityAt(text.substr(at));
      if (length > 0) {
        out += character;
        at += length;
        continue;
      }
    }
    const std::size_t length = gbkCharLength(text, at);
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace

std::string listItemText(std::string_view pageText) {
  const std::string decoded = decodeEntities(pageText);
  std::string out;
  out.reserve(decoded.size() + 1);
  for (std::size_t at = 0; at < decoded.size();) {
    const std::size_t length = gbkCharLength(decoded, at);
    const bool bar = length == 1 && decoded[at] == '|';
    const bool last = at + length == decoded.size();
    if (bar && ((!out.empty() && out.back() == '|') || last)) {
      out += ' ';
    } else {
      out.append(decoded, at, length);
    }
    at += length;
  }
  // A second byte "|" at the very end would run into the separator.
  if (!out.empty() && out.back() == '|') out += ' ';
  return out;
}

}  // namespace tessaly
