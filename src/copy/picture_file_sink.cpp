#include "copy/picture_file_sink.h"

#include <utility>

#include "copy/picture_type.h"

namespace tessaly {

bool PictureTypeSink::take(std::string_view bytes) {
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

bool PictureFileSink::take(std::string_view bytes) {
  if (failed()) return false;
  m_size += bytes.size();
  if (m_file) return write(bytes);
  // The few bytes that decide the type wait here.
  const std::size_t held = m_type.bytes().size();
  m_type.take(bytes);
  if (!m_type.decided()) return true;
  if (notAPicture()) return false;
  openFile();
  return write(std::string_view(m_type.bytes()).substr(0, held)) && write(bytes);
}

void PictureFileSink::openFile() { m_file.emplace(path()); }

bool PictureFileSink::write(std::string_view bytes) {
  if (m_file->write(bytes)) return true;
  m_error = m_file->error();
  m_errorKind = fileFailureKind(m_file->errorCode());
  return false;
}

bool PictureFileSink::commit() {
  if (failed()) return false;
  if (!m_file) {
    openFile();
    if (!write(m_type.bytes())) return false;
  }
  if (m_file->commit()) return true;
  m_error = m_file->error();
  m_errorKind = fileFailureKind(m_file->errorCode());
  return false;
}

void PictureFileSink::discard() {
  m_file.reset();
  m_type = PictureTypeSink();
  m_size = 0;
  m_error.clear();
}

}  // namespace tessaly
