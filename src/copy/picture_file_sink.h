#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "net/transfer_set.h"
#include "shared/pending_file.h"
#include "shared/result.h"

namespace tessaly {

// The first bytes of a picture, as many as decide its type; the rest of the
// body is not kept.
class PictureTypeSink : public BodySink {
 public:
  static constexpr std::size_t kTypeBytes = 10;

  bool take(std::string_view bytes) override;
  const std::string& bytes() const { return m_bytes; }
  bool decided() const { return m_bytes.size() == kTypeBytes; }

 private:
  std::string m_bytes;
};

// Streams a picture's body into a file written whole or not at all. The
// first bytes wait until they decide the body's type: a body that is no
// picture by them (a web page, compressed data) ends its transfer there and
// never reaches a file, so only bytes of pictures are kept under a picture
// name. The pending file is made once the type is decided (or the body has
// ended), so only pictures whose transfer runs hold an open file.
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
  // Fine, or the failure of writing the bytes (see PendingFile).
  Result<void> state() const;
  // Why the bytes that came are no picture (notAPictureReason, GBK); none
  // when nothing came or they are a picture.
  std::optional<std::string> notAPicture() const;
  // Where the file goes; a file named by its type is named by the bytes so
  // far.
  std::filesystem::path path() const;

  // Puts the bytes taken (none at all when nothing came) in the file's
  // place, or gives the failure that kept them out.
  Result<void> commit();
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
  std::optional<Failure> m_failure;
};

}  // namespace tessaly
