#include "copy/package_check.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "copy/copy_options.h"
#include "copy/item_images.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// How every local address starts, on every platform.
constexpr std::string_view kLocalFilePrefix = "file://";

// One CSV record: its fields unquoted, and what was wrong with its form.
struct Record {
  std::vector<std::string> fields;
  bool badQuoting = false;
  bool truncated = false;
  int lines = 1;
};

// Reads the record starting at `pos` up to its "\r\n" outside quotes. GBK
// trail bytes never take the values of '"', ',', '\r' or '\n', so the bytes
// can be read one at a time.
Record readRecord(std::string_view text, std::size_t& pos) {
  Record record;
  record.fields.emplace_back();
  bool quoted = false;
  bool closed = false;  // the current field's closing quote was seen
  bool fieldStart = true;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (quoted) {
      if (c == '"' && pos < text.size() && text[pos] == '"') {
        record.fields.back() += '"';
        ++pos;
      } else if (c == '"') {
        quoted = false;
        closed = true;
      } else {
        if (c == '\n') ++record.lines;
        record.fields.back() += c;
      }
      continue;
    }
    if (c == '\r' && pos < text.size() && text[pos] == '\n') {
      ++pos;
      return record;
    }
    if (c == ',') {
      record.fields.emplace_back();
      fieldStart = true;
      closed = false;
      continue;
    }
    if (c == '"' && fieldStart) {
      quoted = true;
    } else if (c == '"' || closed) {
      record.badQuoting = true;
    } else {
      record.fields.back() += c;
    }
    fieldStart = false;
  }
  record.truncated = true;
  return record;
}

// The byte offset of the first sequence that is no GBK character, or npos.
std::size_t firstNonGbk(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (lead == 0x80 || lead == 0xFF || trail < 0x40 || trail == 0x7F || trail == 0xFF) return i;
    ++i;
  }
  return std::string_view::npos;
}

std::string readWholeFile(const std::filesystem::path& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string shown(const std::filesystem::path& path) { return gbkToUtf8(gbkFromPath(path)); }

class RowChecker {
 public:
  RowChecker(const PackageLayout& layout, std::filesystem::path pictureFolder, PackageCheck& check)
      : m_layout(layout), m_pictureFolder(std::move(pictureFolder)), m_check(check) {}

  void check(const Record& record, int line) {
    if (record.truncated) add(line, PackageProblemKind::truncatedRow, "the file ends inside it");
    if (record.badQuoting) add(line, PackageProblemKind::badQuoting, {});
    if (record.fields.size() != m_layout.columns) {
      add(line, PackageProblemKind::columnCount,
          std::to_string(record.fields.size()) + " columns, the header has " +
              std::to_string(m_layout.columns));
      return;
    }
    checkPictures(record.fields[m_layout.pictureColumn], line);
    checkLocalFiles(record.fields[m_layout.descriptionColumn], line);
  }

 private:
  // "NAME:1:0:|;NAME:2:0:1627207:28320|;": each NAME is NAME.tbi in the
  // picture folder.
  void checkPictures(std::string_view pictures, int line) {
    for (std::size_t start = 0; start < pictures.size();) {
      std::size_t end = pictures.find(';', start);
      if (end == std::string_view::npos) end = pictures.size();
      const std::string_view entry = pictures.substr(start, end - start);
      start = end + 1;
      const std::string_view name = entry.substr(0, entry.find(':'));
      if (name.empty()) continue;
      ++m_check.pictures;
      checkPictureFile(m_pictureFolder / pathFromGbk(std::string(name) + ".tbi"), line);
    }
  }

  void checkPictureFile(const std::filesystem::path& file, int line) {
    bool readable = false;
    const std::string bytes = readWholeFile(file, readable);
    if (!readable) {
      add(line, PackageProblemKind::missingPicture, shown(file));
    } else if (bytes.empty()) {
      add(line, PackageProblemKind::emptyPicture, shown(file));
    } else if (pictureFileExtension(bytes) == kUnknownPictureExtension) {
      add(line, PackageProblemKind::notAPicture, shown(file));
    }
  }

  // An address ends at its closing quote or the end of its tag; it may hold
  // blanks (title folders do).
  void checkLocalFiles(std::string_view description, int line) {
    for (std::size_t at = description.find(kLocalFilePrefix); at != std::string_view::npos;
         at = description.find(kLocalFilePrefix, at + 1)) {
      const std::size_t end = description.find_first_of("\"'<>", at);
      const std::filesystem::path file = localFilePath(description.substr(at, end - at));
      std::error_code error;
      if (!std::filesystem::is_regular_file(file, error)) {
        add(line, PackageProblemKind::missingLocalFile, shown(file));
      }
    }
  }

  void add(int line, PackageProblemKind kind, std::string detail) {
    m_check.problems.push_back({line, kind, std::move(detail)});
  }

  const PackageLayout& m_layout;
  const std::filesystem::path m_pictureFolder;
  PackageCheck& m_check;
};

}  // namespace

PackageCheck checkPackage(const std::filesystem::path& packageFile) {
  PackageCheck check;
  bool readable = false;
  const std::string text = readWholeFile(packageFile, readable);
  if (!readable) {
    check.problems.push_back({0, PackageProblemKind::unreadable, shown(packageFile)});
    return check;
  }
  const PackageLayout* layout = nullptr;
  for (PackageFormat format : kPackageFormats) {
    if (text.starts_with(packageLayout(format).header)) layout = &packageLayout(format);
  }
  if (!layout) {
    check.problems.push_back({1, PackageProblemKind::unknownHeader, {}});
    return check;
  }
  check.format = layout->format;

  const std::string& header = layout->header;
  int line = 1 + static_cast<int>(std::count(header.begin(), header.end(), '\n'));
  RowChecker rows(*layout, packageFolder(packageFile), check);
  for (std::size_t pos = header.size(); pos < text.size();) {
    const std::size_t start = pos;
    const Record record = readRecord(text, pos);
    ++check.rows;
    if (const std::size_t bad = firstNonGbk(std::string_view(text).substr(start, pos - start));
        bad != std::string_view::npos) {
      check.problems.push_back({line, PackageProblemKind::notGbk,
                                "byte " + std::to_string(start + bad) + " of the file"});
    }
    rows.check(record, line);
    line += record.lines;
  }
  return check;
}

}  // namespace tessaly
