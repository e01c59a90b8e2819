#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "net/transfer_set.h"
#include "shared/pending_file.h"

namespace tessaly {

// The first bytes of a picture, as many as decide its type; the rest of the
// body is not kept.
class PictureTypeSink : public BodySink {
 public:
  static constexpr std::size_t kTypeBytes = 10;

  bool take(std::string_view bytes) override;
  const std::string& bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

// Streams a picture's body into a file written whole or not at all. The
// pending file is made with the first bytes, so only pictures whose
// transfer runs hold an open file. A file named by its type waits for the
// bytes that decide it (or the end of the body) before the file is made.
class PictureFileSink : public BodySink {
 public:
  // A file at `path`.
  explicit PictureFileSink(std::filesystem::path path);
  // A file in `folder` named `stem`, "." and pictureFileExtension() of its
  // first bytes.
  PictureFileSink(std::filesystem::path folder, std::string stem);
  PictureFileSink(const PictureFileSink&) = delete;
  PictureFileSink& operator=(const PictureFileSink&) = delete;

  bool take(std::string_view bytes) override;

  std::size_t size() const { return m_size; }
  // Whether writing the bytes failed (error() says why).
  bool failed() const { return !m_error.empty(); }
  const std::string& error() const { return m_error; }
  // Where the file goes; a file named by its type is named by the bytes so
  // far.
  std::filesystem::path path() const;

  // Puts the bytes taken (none at all when nothing came) in the file's
  // place. False, with error(), when that failed.
  bool commit();
  // Throws the bytes taken away.
  void discard();

 private:
  void openFile();
  bool write(std::string_view bytes);

  std::filesystem::path m_folder;
  std::string m_stem;            // set for a file named by its type
  std::filesystem::path m_path;  // set for a file with a known path
  PictureTypeSink m_type;
  std::optional<PendingFile> m_file;
  std::size_t m_size = 0;
  std::string m_error;
};

}  // namespace tessaly
