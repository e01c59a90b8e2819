/*
 * Reads packages back for the GUI tests. Item ids come through the package check's record reader,
 * and problem texts come through checkPackage, which reports each problem to a callback.
 */
#include "gui/package_reading.h"

#include <fstream>
#include <iterator>

#include "copy/package_check.h"
#include "copy/package_check_reader.h"
#include "copy/package_layout.h"

namespace tessaly::gui_test {

std::vector<std::string> packageItemIds(const std::filesystem::path& package) {
  std::ifstream in(package, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> ids;
  // The first format whose header the file starts with decides the layout; a file matching no
  // header gives no ids.
  for (PackageFormat format : kPackageFormats) {
    const PackageLayout& layout = packageLayout(format);
    if (!bytes.starts_with(layout.header)) continue;
    // The reader asks only for the columns up to and including the id column and is fed only the
    // bytes after the header.
    PackageRecordReader reader(
        layout.numIdColumn + 1, kLongestPackageRow,
        [&](const PackageRecord& record) { ids.emplace_back(record.field(layout.numIdColumn)); });
    reader.startAt(1, layout.header.size());
    reader.feed(std::string_view(bytes).substr(layout.header.size()));
    reader.finish();
    break;
  }
  return ids;
}

std::vector<std::string> packageProblems(const std::filesystem::path& package) {
  std::vector<std::string> problems;
  checkPackage(package, [&](const PackageProblem& problem) {
    problems.push_back(packageProblemText(problem));
  });
  return problems;
}

}  // namespace tessaly::gui_test
