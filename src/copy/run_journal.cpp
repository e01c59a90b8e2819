/*
 * Keeps an append-only record of a copy run: the magic line, one definition record giving format,
 * options text and item ids, then item and picture records as they finish. Each record is framed
 * with kind, length and CRC-32, so readJournal takes the longest prefix of whole, valid records
 * and reports where the torn tail starts. resume reopens the file at that point. RunJournal
 * appends under a mutex, keeps the first error and refuses every record after it, and syncs
 * outside the lock.
 */
#include "copy/run_journal.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>

#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// The file begins with this line; records follow: a kind byte, the payload's
// length (4 bytes, least significant first), the payload, and the CRC-32 of
// kind, length and payload (4 bytes). A payload is a run of fields, each its
// length (4 bytes) and its bytes.
constexpr std::string_view kMagic = "TESSALY-JOURNAL 1\n";
// Only these three kinds are read back; any other kind byte ends reading as if the tail were torn.
constexpr char kDefinitionRecord = 'D';
constexpr char kItemRecord = 'I';
constexpr char kPictureRecord = 'P';
// The fixed bytes around a payload: kind, length and checksum, so an n-byte payload takes n + 9
// bytes.
constexpr std::size_t kFrameBytes = 1 + 4 + 4;

std::uint32_t crc32(std::string_view bytes) {
  // Built once on the first call: entry n is n after eight shift-and-xor steps, so the loop below
  // handles one byte per lookup.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  // The register starts at all ones and is inverted at the end, the usual CRC-32 convention the
  // checksum field holds.
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void putNumber(std::string& out, std::uint32_t value) {
  // Least significant byte first: 0x01020304 becomes the bytes 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

std::uint32_t getNumber(std::string_view bytes) {
  std::uint32_t value = 0;
  // Reads bytes 3 down to 0 so byte 0 ends lowest; the caller must supply at least four bytes,
  // which every call here checks first.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

void putField(std::string& out, std::string_view field) {
  putNumber(out, static_cast<std::uint32_t>(field.size()));
  out.append(field);
}

// The fields of a payload; nothing when they do not fill it exactly.
std::optional<std::vector<std::string>> fieldsOf(std::string_view payload) {
  std::vector<std::string> fields;
  while (!payload.empty()) {
    // A leftover shorter than a length, or a length past the end, makes the whole payload invalid:
    // a length of 3 followed by only 2 bytes fails.
    if (payload.size() < 4) return std::nullopt;
    const std::uint32_t size = getNumber(payload);
    payload.remove_prefix(4);
    if (size > payload.size()) return std::nullopt;
    fields.emplace_back(payload.substr(0, size));
    payload.remove_prefix(size);
  }
  return fields;
}

std::string framed(char kind, const std::string& payload) {
  std::string record(1, kind);
  putNumber(record, static_cast<std::uint32_t>(payload.size()));
  record += payload;
  // The checksum covers the kind, the length and the payload, all already in record.
  putNumber(record, crc32(record));
  return record;
}

std::string definitionPayload(const RunDefinition& definition) {
  std::string payload;
  putField(payload, packageFormatText(definition.format));
  putField(payload, definition.options);
  for (const std::string& id : definition.itemIds) putField(payload, id);
  return payload;
}

std::optional<RunDefinition> definitionOf(const std::vector<std::string>& fields) {
  // The format and the options are required; a run with no item ids is allowed.
  if (fields.size() < 2) return std::nullopt;
  const std::optional<PackageFormat> format = parsePackageFormat(fields[0]);
  if (!format) return std::nullopt;
  return RunDefinition{*format, fields[1], {fields.begin() + 2, fields.end()}};
}

std::string itemPayload(const JournalItem& item) {
  std::string payload;
  putField(payload, item.itemId);
  // The flag is separate, so an empty row and no row stay apart when read back.
  putField(payload, item.row ? "1" : "0");
  putField(payload, item.row.value_or(""));
  putField(payload, item.title);
  // The failure count comes before the failures so the reader knows where they end; every field
  // after them is a picture path.
  putField(payload, std::to_string(item.failures.size()));
  for (const Failure& failure : item.failures) {
    putField(payload, std::to_string(static_cast<int>(failure.kind)));
    putField(payload, failure.where);
    putField(payload, failure.detail);
    putField(payload, std::to_string(failure.status));
  }
  for (const std::string& picture : item.pictures) putField(payload, picture);
  return payload;
}

// A count or number of the journal: decimal digits only, at most `limit`.
std::optional<std::size_t> countOf(const std::string& field, std::size_t limit) {
  if (field.empty()) return std::nullopt;
  std::size_t count = 0;
  for (const char digit : field) {
    // Checking the count before each multiply keeps it from overflowing: with limit 999, "99999"
    // stops at its fifth digit because 9999 > 999, and "9999" fails the final test.
    if (digit < '0' || digit > '9' || count > limit) return std::nullopt;
    count = count * 10 + static_cast<std::size_t>(digit - '0');
  }
  return count <= limit ? std::optional(count) : std::nullopt;
}

// Each failure is four fields: its kind, where, the detail and the status.
constexpr std::size_t kFailureFields = 4;

std::optional<JournalItem> itemOf(const std::vector<std::string>& fields) {
  // The id, the row flag, the row, the title and the failure count must all be present.
  if (fields.size() < 5) return std::nullopt;
  JournalItem item;
  item.itemId = fields[0];
  if (fields[1] == "1") item.row = fields[2];
  item.title = fields[3];
  const std::optional<std::size_t> failures = countOf(fields[4], fields.size());
  // The count was capped at the field count above, so this sum cannot overflow; 9 fields with a
  // count of 1 need exactly 5 + 4, leaving no pictures.
  if (!failures || 5 + *failures * kFailureFields > fields.size()) return std::nullopt;
  auto at = fields.begin() + 5;
  for (std::size_t i = 0; i < *failures; ++i, at += kFailureFields) {
    const std::optional<std::size_t> kind =
        countOf(at[0], static_cast<std::size_t>(kLastFailureKind));
    // The kind may not exceed kLastFailureKind and the status may not exceed 999.
    const std::optional<std::size_t> status = countOf(at[3], 999);
    if (!kind || !status) return std::nullopt;
    item.failures.push_back(
        {static_cast<FailureKind>(*kind), at[1], at[2], static_cast<long>(*status)});
  }
  // Every field after the failures is a picture path; there may be none.
  item.pictures.assign(at, fields.end());
  return item;
}

std::string flag(bool value) { return value ? "1" : "0"; }

}  // namespace

// The options become one key=value line each, in a fixed order; a setting that is switched off
// shows a word instead of its value, and a replacement with an empty source is left out.
RunDefinition runDefinition(const std::vector<ItemListRow>& rows, const CopyOptions& options) {
  RunDefinition definition;
  definition.format = options.packageFormat();
  std::string& text = definition.options;
  text += "desc-pictures=" + flag(options.downloadDescPictures()) + "\n";
  text += "taobao-only=" + flag(options.taobaoPicturesOnly()) + "\n";
  text += "failure-mode=" + std::to_string(static_cast<int>(options.pictureFailureMode())) + "\n";
  text += "percent=" + (options.priceAdjust() ? options.pricePercent() : "off") + "\n";
  text += "decimals=" + options.priceDecimals() + "\n";
  text += "stock=" + (options.uniformStock() ? options.stockValue() : "as listed") + "\n";
  for (const ReplacementPair& pair : options.replacements()) {
    if (!pair.from.empty()) text += "replace=" + pair.from + "=" + pair.to + "\n";
  }
  for (const ItemListRow& row : rows) definition.itemIds.push_back(row.id);
  return definition;
}

std::filesystem::path journalPath(const std::filesystem::path& savePath) {
  // The suffix is added to the whole file name in its UTF-8 form, so the journal sits beside the
  // saved file.
  return pathFromUtf8(utf8FromPath(savePath) + kJournalSuffix);
}

std::optional<JournalContents> readJournal(const std::filesystem::path& path,
                                           std::string& problem) {
  problem.clear();
  std::error_code code;
  // A missing file means no journal: the caller gets nothing, with problem left empty.
  if (!std::filesystem::exists(path, code)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "the journal cannot be read";
    return std::nullopt;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file without the whole magic line, including an empty file, counts as cut off at the start.
  if (!std::string_view(bytes).starts_with(kMagic)) {
    problem = "the journal was cut off as its run began";
    return std::nullopt;
  }
  JournalContents contents;
  std::optional<RunDefinition> definition;
  std::size_t at = kMagic.size();
  // Reading stops at the first record that is short, fails its checksum, has malformed fields or
  // comes out of place; everything from there on is the torn tail.
  while (at < bytes.size()) {
    const std::string_view rest = std::string_view(bytes).substr(at);
    if (rest.size() < kFrameBytes) break;
    const std::uint32_t size = getNumber(rest.substr(1));
    // Compared against the room left after the frame bytes, so no sum can overflow: 30 bytes left
    // allow a payload of at most 21.
    if (size > rest.size() - kFrameBytes) break;
    const std::string_view body = rest.substr(0, 5 + size);
    // The checksum sits right after the 5 + size bytes of kind, length and payload.
    if (crc32(body) != getNumber(rest.substr(5 + size))) break;
    const std::optional<std::vector<std::string>> fields = fieldsOf(body.substr(5));
    if (!fields) break;
    const char kind = body[0];
    // The first record must be the definition; a second definition record later falls to the final
    // else and ends reading.
    if (!definition) {
      if (kind != kDefinitionRecord || !(definition = definitionOf(*fields))) break;
    } else if (kind == kItemRecord) {
      std::optional<JournalItem> item = itemOf(*fields);
      if (!item) break;
      contents.items.push_back(std::move(*item));
    } else if (kind == kPictureRecord && fields->size() == 1) {
      contents.pictures.push_back(fields->front());
    } else {
      break;
    }
    // Moves past kind, length and payload (5 + size bytes) and the 4-byte checksum.
    at += body.size() + 4;
  }
  if (!definition) {
    problem = "the journal was cut off as its run began";
    return std::nullopt;
  }
  contents.definition = std::move(*definition);
  // wholeBytes is the end of the last good record, where resume reopens the file.
  contents.wholeBytes = at;
  contents.tornTail = at < bytes.size();
  return contents;
}

// The claimed set also keeps out repeats, so each unclaimed picture is listed once, in the order
// it was recorded.
std::vector<std::string> unclaimedPictures(const JournalContents& contents) {
  std::set<std::string> claimed;
  for (const JournalItem& item : contents.items)
    claimed.insert(item.pictures.begin(), item.pictures.end());
  std::vector<std::string> unclaimed;
  for (const std::string& picture : contents.pictures)
    if (claimed.insert(picture).second) unclaimed.push_back(picture);
  return unclaimed;
}

RunJournal::RunJournal(std::filesystem::path path, std::unique_ptr<JournalFile> file, int items)
    : m_path(std::move(path)), m_file(std::move(file)), m_items(items) {}

RunJournal::~RunJournal() = default;

std::unique_ptr<RunJournal> RunJournal::begin(const std::filesystem::path& path,
                                              const RunDefinition& definition,
                                              const JournalOpener& opener, std::string& error) {
  // The opener gets offset 0 here and wholeBytes on resume.
  std::unique_ptr<JournalFile> file = opener(path, 0, error);
  if (!file) return nullptr;
  const std::string start =
      std::string(kMagic) + framed(kDefinitionRecord, definitionPayload(definition));
  // The magic line and the definition are flushed before a journal is returned, so no item record
  // can come before them in the file.
  if (!file->append(start, error) || !file->flush(error)) return nullptr;
  return std::unique_ptr<RunJournal>(new RunJournal(path, std::move(file), 0));
}

std::unique_ptr<RunJournal> RunJournal::resume(const std::filesystem::path& path,
                                               const JournalContents& contents,
                                               const JournalOpener& opener, std::string& error) {
  // Opened at wholeBytes, just past the last whole record read; the item count continues from the
  // items read.
  std::unique_ptr<JournalFile> file = opener(path, contents.wholeBytes, error);
  if (!file) return nullptr;
  return std::unique_ptr<RunJournal>(
      new RunJournal(path, std::move(file), static_cast<int>(contents.items.size())));
}

bool RunJournal::append(char kind, const std::string& payload) {
  std::lock_guard lock(m_mutex);
  // After the first failure, and after remove(), every append is refused and the first error is
  // kept.
  if (!m_error.empty() || !m_file) return false;
  std::string error;
  if (m_file->append(framed(kind, payload), error)) return true;
  m_error = error;
  return false;
}

bool RunJournal::recordPicture(const std::filesystem::path& picture) {
  std::string payload;
  putField(payload, utf8FromPath(picture));
  return append(kPictureRecord, payload);
}

bool RunJournal::recordItem(const JournalItem& item) {
  if (!append(kItemRecord, itemPayload(item))) return false;
  // The lock is taken again because append released it; the count only rises after a successful
  // append.
  std::lock_guard lock(m_mutex);
  ++m_items;
  return true;
}

// The sync runs outside the lock, so records of other items go on being
// appended while one item's record is put on the disk.
bool RunJournal::flush() {
  // A shared copy keeps the file alive even if remove() resets m_file during the sync.
  std::shared_ptr<JournalFile> file;
  {
    std::lock_guard lock(m_mutex);
    if (!m_error.empty()) return false;
    file = m_file;
  }
  std::string error;
  if (!file || file->flush(error)) return true;
  std::lock_guard lock(m_mutex);
  // Only the first error is kept, even when an append failed during the sync.
  if (m_error.empty()) m_error = error;
  return false;
}

std::string RunJournal::error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

int RunJournal::itemCount() const {
  std::lock_guard lock(m_mutex);
  return m_items;
}

void RunJournal::remove() {
  std::lock_guard lock(m_mutex);
  // After this, appends return false and flush returns true, since there is no file left to sync.
  m_file.reset();
  std::error_code ignored;
  // A failed delete is ignored.
  std::filesystem::remove(m_path, ignored);
}

}  // namespace tessaly
