/*
 * Streams a downloaded body into a pending file only after its first bytes show it is a picture.
 * PictureTypeSink keeps just those leading bytes. PictureFileSink feeds each chunk to it until the
 * type is decided, then opens the file and writes the held bytes followed by the rest. The first
 * write failure is kept and refuses every later take.
 */
#include "copy/picture_file_sink.h"

#include <utility>

#include "copy/picture_type.h"

namespace tessaly {

bool PictureTypeSink::take(std::string_view bytes) {
  // Only the part that tops the buffer up to kTypeBytes is kept: with 8 held, a 4-byte chunk adds
  // 2. Returning true keeps the transfer running.
  if (m_bytes.size() < kTypeBytes) m_bytes.append(bytes.substr(0, kTypeBytes - m_bytes.size()));
  return true;
}

PictureFileSink::PictureFileSink(std::filesystem::path path) : m_path(std::move(path)) {}

PictureFileSink::PictureFileSink(std::filesystem::path folder, std::string stem)
    : m_folder(std::move(folder)), m_stem(std::move(stem)) {}

std::filesystem::path PictureFileSink::path() const {
  if (m_stem.empty()) return m_path;
  std::filesystem::path path = m_folder;
  path /= m_stem + "." + pictureFileExtension(m_type.bytes());
  return path;
}

std::optional<std::string> PictureFileSink::notAPicture() const {
  if (m_size == 0 || isPicture(m_type.bytes())) return std::nullopt;
  return notAPictureReason(m_type.bytes());
}

Result<void> PictureFileSink::state() const {
  if (m_failure) return *m_failure;
  return {};
}

bool PictureFileSink::take(std::string_view bytes) {
  if (m_failure) return false;
  m_size += bytes.size();
  if (m_file) return write(bytes);
  // The few bytes that decide the type wait here.
  const std::size_t held = m_type.bytes().size();
  m_type.take(bytes);
  if (!m_type.decided()) return true;
  if (notAPicture()) return false;
  openFile();
  // held counts the bytes buffered before this chunk, so those are written first and then the
  // whole chunk; the part of the chunk copied into m_type is not written twice.
  return write(std::string_view(m_type.bytes()).substr(0, held)) && write(bytes);
}

void PictureFileSink::openFile() { m_file.emplace(path()); }

bool PictureFileSink::write(std::string_view bytes) {
  Result<void> written = m_file->write(bytes);
  if (!written) m_failure = written.failure();
  return written.ok();
}

Result<void> PictureFileSink::commit() {
  if (m_failure) return *m_failure;
  // A body shorter than kTypeBytes never decided its type, so the file is opened here and gets
  // whatever arrived, possibly nothing.
  if (!m_file) {
    openFile();
    if (!write(m_type.bytes())) return *m_failure;
  }
  Result<void> committed = m_file->commit();
  if (!committed) m_failure = committed.failure();
  return committed;
}

void PictureFileSink::discard() {
  m_file.reset();
  m_type = PictureTypeSink();
  m_size = 0;
  m_failure.reset();
}

}  // namespace tessaly
