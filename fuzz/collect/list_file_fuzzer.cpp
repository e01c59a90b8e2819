// Fuzzes the item list file reader with any bytes as the file, and checks
// that what it read survives export and import unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "collect/list_file.h"
#include "shared/item_list.h"
#include "text/trim.h"

namespace {

using namespace tessaly;

void require(bool condition) {
  if (!condition) std::abort();
}

const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("tessaly-list-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

std::string joined(const ItemListRow& row) {
  return row.name + "||" + row.id + "||" + row.price + "||" + row.address;
}

// The lines of the input that are not blank.
std::size_t filledLines(std::string_view input) {
  std::size_t count = 0;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!trimText(line).empty()) ++count;
    start = end + 1;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ListFileRows read = parseListFile(input);
  const std::vector<ItemListRow>& rows = read.rows;

  for (const ItemListRow& row : rows) {
    for (const std::string* field : {&row.name, &row.id, &row.price, &row.address}) {
      require(field->find('\n') == std::string::npos);
      require(field->find("||") == std::string::npos);
    }
    require(isItemId(row.id));
    // Each row is one line of the file, fields in file order.
    require(input.find(joined(row)) != std::string_view::npos);
  }
  // Every line that is not blank gives a row or is refused, in line order.
  require(rows.size() + read.refused.size() == filledLines(input));
  for (std::size_t i = 0; i < read.refused.size(); ++i) {
    require(read.refused[i].lineNumber > 0);
    require(i == 0 || read.refused[i].lineNumber > read.refused[i - 1].lineNumber);
  }

  // Writing the rows and reading them back gives the same rows, except that
  // the file text is trimmed of spaces at both ends, which can only reach
  // into the first name (every line ends in CR LF).
  const std::string text = listFileText(rows);
  std::vector<ItemListRow> expected = rows;
  if (!expected.empty()) {
    const std::string front = trimText(expected.front().name + "||");
    expected.front().name = front.substr(0, front.size() - 2);
  }
  const ListFileRows reread = parseListFile(text);
  require(reread.rows == expected && reread.refused.empty());
  const std::vector<ItemListRow>& rereadRows = reread.rows;
  require(listFileText(rereadRows) == text);

  // The same through real files.
  const std::filesystem::path in = scratchDir() / "in.txt";
  const std::filesystem::path out = scratchDir() / "out.txt";
  {
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const Result<ListFileRows> imported = importListFile(in);
  require(imported.ok() && imported->rows == rows && imported->refused == read.refused);
  require(exportListFile(out, imported->rows).ok());
  const Result<ListFileRows> back = importListFile(out);
  require(back.ok() && back->rows == expected);
  return 0;
}
