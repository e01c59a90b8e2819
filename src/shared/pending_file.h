#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tessaly {

// A file written whole or not at all: the bytes go into a temporary file
// beside the target, and only commit() puts it in the target's place. A
// pending file that is never committed leaves nothing behind.
class PendingFile {
 public:
  explicit PendingFile(std::filesystem::path target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Appends bytes to the temporary file. False once anything failed.
  bool write(std::string_view bytes);
  // Closes the temporary file and renames it over the target, replacing a
  // file of that name. False when anything failed; error() says why.
  bool commit();
  // Throws the temporary file away.
  void discard();

  const std::filesystem::path& target() const { return m_target; }
  // Why the file could not be written (UTF-8 system text), else "".
  const std::string& error() const { return m_error; }

 private:
  bool fail(const std::string& what, const std::error_code& code);

  std::filesystem::path m_target;
  std::filesystem::path m_temporary;
  std::ofstream m_stream;
  std::string m_error;
  bool m_done = false;
};

// Writes bytes as the whole content of `path` through a PendingFile.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    std::string* error = nullptr);

}  // namespace tessaly
