// Fuzzes the way from an item record to a package row and back through the
// reader that the package check and the copy run's self-check use.
//
// Input layout: one byte choosing the format (low bit) and the size of the
// pieces the row is fed in (the rest), then the record's values separated
// by 0x01: title, cid, price, num, desc, picture, outer_id, property_alias.
// Besides running under the sanitizers, the harness checks that the reader
// splits a row alike in any pieces, and that a row the check lets into the
// package reads back as one row of the layout's width whose quoted title is
// the title as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "copy/item_record.h"
#include "copy/package_check.h"
#include "copy/package_check_reader.h"
#include "copy/package_file.h"
#include "copy/package_layout.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Read {
  std::vector<std::string> kept;
  std::size_t rows = 0;
  std::size_t fields = 0;
};

Read readInPieces(std::string_view bytes, std::size_t columns, std::size_t piece) {
  Read read;
  tessaly::PackageRecordReader reader(
      columns, tessaly::kLongestPackageRow, [&read](const tessaly::PackageRecord& record) {
        ++read.rows;
        read.fields = record.fieldCount;
        read.kept.assign(record.kept.begin(), record.kept.end());
        read.kept.resize(std::min(record.fieldCount, read.kept.size()));
      });
  for (std::size_t at = 0; at < bytes.size(); at += piece) reader.feed(bytes.substr(at, piece));
  reader.finish();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const auto control = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  const PackageFormat format = control & 1 ? PackageFormat::assistant4 : PackageFormat::assistant5;
  const std::size_t piece = 1 + (control >> 1);

  std::vector<std::string> values;
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find('\x01', start);
    values.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  values.resize(8);
  ItemRecord record;
  record.title = values[0];
  record.cid = values[1];
  record.price = values[2];
  record.num = values[3];
  record.desc = values[4];
  record.picture = values[5];
  record.outer_id = values[6];
  record.property_alias = values[7];
  record.num_id = "1";
  record.freight_payer = "0";
  record.approve_status = "100";
  record.has_warranty = "0";

  const PackageLayout& layout = packageLayout(format);
  const PackageRow written = layout.row(record, "detail.localhost");
  // A value that fits no column gives no row at all, never a broken one.
  if (!written.problems.empty()) {
    require(written.text.empty());
    return 0;
  }
  const std::string row = replaceMarkers(written.text);
  require(row.ends_with("\r\n"));
  const Read whole = readInPieces(row, layout.columns, row.size());
  const Read pieces = readInPieces(row, layout.columns, piece);
  require(whole.rows == pieces.rows && whole.fields == pieces.fields && whole.kept == pieces.kept);

  // A row the writer let through reads back as one row of the layout's width.
  const PackageRowCheck rowCheck(format, std::filesystem::path("fuzz-package"));
  for (const PackageProblem& problem : rowCheck.check(row, 1)) {
    require(!breaksPackage(problem.kind));
  }
  require(whole.rows == 1 && whole.fields == layout.columns);
  // A marker in a value stands for a quote; otherwise the title reads back as written.
  if (record.title.find("|*") == std::string::npos) require(whole.kept[0] == record.title);
  return 0;
}
