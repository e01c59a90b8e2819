/*
 * Text helpers for the sandbox: substring replacement, markup escaping, a cached UTF-8 to GBK
 * conversion of literals, and a deterministic 64-bit mixer.
 */
#include "sandbox_text.h"

#include <mutex>
#include <unordered_map>

#include "text/code_page.h"

namespace tessaly {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position, so the text comes back unchanged.
  if (from.empty()) return text;
  std::string::size_type at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Searching resumes after the inserted text, so a `to` that contains `from` ("a" to "aa") is
    // not replaced again and the loop ends.
    at += to.size();
  }
  return text;
}

std::string escapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const std::string& gbkLiteral(const char* utf8) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> converted;
  // One mutex guards the map, and the returned reference stays valid because unordered_map does
  // not move its elements when it grows.
  std::lock_guard lock(mutex);
  auto found = converted.find(utf8);
  if (found == converted.end()) found = converted.emplace(utf8, utf8ToGbk(utf8)).first;
  return found->second;
}

std::uint64_t mixBits(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

}  // namespace tessaly
