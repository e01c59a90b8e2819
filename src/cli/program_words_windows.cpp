/*
 * Reads the arguments from the wide-character command line and converts each one to UTF-8. When
 * the wide line cannot be split, it falls back to argv as given. It also sets the console output
 * code page to UTF-8.
 */
#include <windows.h>
// windows.h first: shellapi.h uses its types.
#include <shellapi.h>

#include "cli/program_words.h"

namespace tessaly {
namespace {

std::string utf8Of(const wchar_t* wide) {
  // With a length of -1 the size includes the terminating nul, so a size of 1 or less means an
  // empty string or a failed conversion.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating nul
  return utf8;
}

}  // namespace

std::vector<std::string> commandLineWords(int argc, char** argv) {
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  // Fallback when splitting fails: argv after the program name, unconverted.
  if (words == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> utf8;
  // Starts at 1 to skip the program name.
  for (int i = 1; i < count; ++i) utf8.push_back(utf8Of(words[i]));
  // The array from CommandLineToArgvW is freed with LocalFree.
  LocalFree(words);
  return utf8;
}

}  // namespace tessaly
