// Hostile values in every field of an item answer, copied by tessaly-cli in
// both formats through the sandbox and read back by an independent strict
// CSV reader (Python's csv module): every row has exactly the header's
// column count and holds each value as text, or its item is named as
// failed with a reason naming the column. Never a shifted row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "copy/copy_options.h"
#include "copy/package_paths.h"
#include "copy/save_path.h"
#include "e2e/cli_fixture.h"
#include "sandbox/pictures.h"
#include "sandbox/sandbox_server.h"
#include "support/process_environment.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Reads a package as the listing tool must be able to: GBK strictly, CSV
// strictly, after the header's lines. Each row becomes one line of its
// fields, each field hex-encoded UTF-8, separated by tabs. Fields of a
// megabyte and more are taken (the module's own limit is 128 KiB). Exits 3 on a row
// with another field count, 4 on bytes that are no GBK, 5 on a CSV error.
constexpr const char* kReader = R"(import csv, io, sys
data = open(sys.argv[1], 'rb').read()
try:
    text = data.decode('gbk')
except UnicodeDecodeError as e:
    print('not GBK:', e); sys.exit(4)
headers, columns = int(sys.argv[3]), int(sys.argv[4])
csv.field_size_limit(16 * 1024 * 1024)
reader = csv.reader(io.StringIO(text, newline=''), strict=True)
out = open(sys.argv[2], 'w')
try:
    for number, row in enumerate(reader):
        if number < headers:
            continue
        if len(row) != columns:
            print('row', number, 'has', len(row), 'fields'); sys.exit(3)
        out.write('\t'.join(f.encode('utf-8').hex() for f in row) + '\n')
except csv.Error as e:
    print('csv:', e); sys.exit(5)
)";

bool pythonReady() { return std::system("/usr/bin/python3 -c 'import csv' >/dev/null 2>&1") == 0; }

std::string fromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Built anew, so a megabyte value with many matches takes linear time.
std::string replaceAll(const std::string& text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string::npos;
       start = at + from.size()) {
    result.append(text, start, at - start).append(to);
  }
  return result.append(text, start);
}

// A marker in a quoted value reaches the file as one quote character.
std::string markersAsQuotes(const std::string& value) { return replaceAll(value, "|*|", "\""); }

// The title clean-up turns these into blanks.
std::string cleanedTitle(std::string value) {
  for (char mark : std::string("*|<>.?")) value = replaceAll(value, std::string(1, mark), " ");
  return value;
}

// The description clean-up: commas full-width, CR LF gone.
std::string cleanedDesc(const std::string& value) {
  return markersAsQuotes(replaceAll(replaceAll(value, "\r\n", ""), ",", "，"));
}

// How a field's value reaches the row.
enum class Reach {
  quoted,          // as text (transformed as the field's clean-up says)
  number,          // empty stays empty; anything else fails the item
  codedWhenEmpty,  // empty becomes the code; anything else fails the item
  alwaysCoded,     // whatever came, the code
};

struct Field {
  std::string path;  // element path under item_get_response/item
  std::string normal;
  Reach reach;
  std::size_t four;    // column, format 4 (0-based)
  std::size_t five;    // column, format 5
  std::string column;  // what names it in a failure reason
  // The column text for a value (UTF-8), per format.
  std::string (*expected)(const std::string& value, bool formatFour);
};

std::string asIs(const std::string& value, bool) { return markersAsQuotes(value); }

const std::vector<Field>& fields() {
  static const std::vector<Field> list = {
      {"title", "T", Reach::quoted, 0, 0, "标题",
       [](const std::string& v, bool) { return markersAsQuotes(cleanedTitle(v)); }},
      {"cid", "50010850", Reach::number, 1, 1, "（cid）", nullptr},
      {"seller_cids", "1", Reach::quoted, 2, 2, "", asIs},
      {"location/state", "S", Reach::quoted, 4, 4, "", asIs},
      {"location/city", "C", Reach::quoted, 5, 5, "", asIs},
      {"price", "99.00", Reach::number, 7, 7, "（price）", nullptr},
      {"num", "5", Reach::number, 9, 9, "（num）", nullptr},
      {"valid_thru", "14", Reach::number, 10, 10, "（valid_thru）", nullptr},
      {"freight_payer", "seller", Reach::codedWhenEmpty, 11, 11, "（freight_payer）",
       [](const std::string&, bool) { return std::string("0"); }},
      {"post_fee", "10.00", Reach::number, 12, 12, "（post_fee）", nullptr},
      {"ems_fee", "20.00", Reach::number, 13, 13, "（ems_fee）", nullptr},
      {"express_fee", "15.00", Reach::number, 14, 14, "（express_fee）", nullptr},
      {"has_warranty", "true", Reach::alwaysCoded, 18, 16, "",
       [](const std::string&, bool) { return std::string("0"); }},
      {"list_time", "2013-05-01 09:05:00", Reach::quoted, 22, 19, "", asIs},
      {"desc", "d", Reach::quoted, 24, 20, "",
       [](const std::string& v, bool) { return cleanedDesc(v); }},
      {"props", "1:2", Reach::quoted, 26, 21, "",
       [](const std::string& v, bool) { return markersAsQuotes(v + ";"); }},
      {"modified", "2013-05-02 10:00:00", Reach::quoted, 31, 24, "", asIs},
      {"approve_status", "onsale", Reach::codedWhenEmpty, 32, 25, "（approve_status）",
       [](const std::string&, bool) { return std::string("100"); }},
      {"skus/sku/outer_id", "O", Reach::quoted, 37, 30, "",
       [](const std::string& v, bool) { return markersAsQuotes("10:5:" + v + ":1:2;;"); }},
      {"input_pids", "1", Reach::quoted, 38, 31, "", asIs},
      {"input_str", "s", Reach::quoted, 39, 32, "", asIs},
      {"outer_id", "OUT", Reach::quoted, 40, 33, "", asIs},
      {"property_alias", "1:2:a", Reach::quoted, 41, 34, "",
       [](const std::string& v, bool four) { return markersAsQuotes(v + (four ? ";;" : ";")); }},
  };
  return list;
}

struct Hostile {
  std::string label;
  std::string bytes;  // UTF-8, or GBK bytes when `gbkDocument`
  bool gbkDocument = false;
  // No text: the item may fail for any reason, or its row holds the value.
  bool noText = false;
};

std::string megabyteValue() {
  std::string value;
  while (value.size() < 1024 * 1024) value += "x\"汉,|*|\r\n";
  return value;
}

const std::vector<Hostile>& hostiles() {
  static const std::vector<Hostile> list = {
      {"quote", "14\" bag"},
      {"comma", "1,2"},
      {"line_breaks", "a\r\nb\nc"},
      {"marker", "a|*|b"},
      {"empty", ""},
      {"megabyte", megabyteValue()},
      {"nul", std::string("a\0b", 3), true, true},
      {"invalid_gbk", "a\x81\"b\xFF", true, true},
  };
  return list;
}

// The answer of an item whose `hostile` field holds `value`; the other
// fields hold values that copy cleanly.
std::string answerXml(const Field& hostile, const Hostile& value) {
  std::map<std::string, std::string> texts;
  for (const Field& field : fields()) texts[field.path] = field.normal;
  texts[hostile.path] = value.bytes;
  const auto element = [&](const std::string& name, const std::string& path) {
    return "<" + name + ">" + texts.at(path) + "</" + name + ">";
  };
  std::string xml = std::string("<?xml version=\"1.0\" encoding=\"") +
                    (value.gbkDocument ? "gb2312" : "utf-8") + "\"?><item_get_response><item>";
  for (const Field& field : fields()) {
    if (field.path.find('/') == std::string::npos) xml += element(field.path, field.path);
  }
  xml += "<location>" + element("state", "location/state") + element("city", "location/city") +
         "</location>";
  xml += "<skus><sku><price>10</price><quantity>5</quantity>" +
         element("outer_id", "skus/sku/outer_id") + "<properties>1:2</properties></sku></skus>";
  return xml + "</item></item_get_response>";
}

std::string itemIdOf(std::size_t field, std::size_t value) {
  return std::to_string(810000000000 + field * 100 + value);
}

class CliPackageValuesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_root = fs::temp_directory_path() / ("tessaly-values-" + testing_support::processIdText());
    fs::remove_all(s_root);
    fs::create_directories(s_root / "items" / "pictures");
    for (std::size_t f = 0; f < fields().size(); ++f) {
      for (std::size_t v = 0; v < hostiles().size(); ++v) {
        writeFile(s_root / "items" / (itemIdOf(f, v) + ".xml"),
                  answerXml(fields()[f], hostiles()[v]));
      }
    }
    writeFile(s_root / "items" / (kInchItem + ".xml"), kInchAnswer);
    writeFile(s_root / "items" / (kPriceItem + ".xml"), kPriceAnswer);
    writeFile(s_root / "items" / "pictures" / "a.jpg",
              pictureBytes(CataloguePicture::Kind::jpeg, 7));
    s_server = std::make_unique<SandboxServer>(SandboxOptions{.extraItems = s_root / "items"});
    ASSERT_TRUE(s_server->start()) << s_server->errorText();
    ASSERT_TRUE(s_server->writeHome(s_root / "home"));
  }
  static void TearDownTestSuite() {
    s_server.reset();
    fs::remove_all(s_root);
  }

  int cli(std::vector<std::string> args) {
    args.insert(args.end(), {"--home", (s_root / "home").string()});
    m_out.str("");
    m_err.str("");
    return runCommandLine(args, "/nonexistent/tessaly-cli", m_out, m_err);
  }

  // The rows of a package as Python's csv module reads them, by item id
  // (the last column of format 4 is the link, so the plain id column is
  // asked for); fails the test when the reader refuses the package.
  static std::map<std::string, std::vector<std::string>> readBack(const fs::path& package,
                                                                  bool formatFour) {
    const fs::path script = s_root / "reader.py";
    writeFile(script, kReader);
    const fs::path rows = package.parent_path() / "rows.txt";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + package.string() +
                                "' '" + rows.string() + "' " + (formatFour ? "1 46" : "3 44") +
                                " > '" + (package.parent_path() / "reader.out").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << readFile(package.parent_path() / "reader.out");
    std::map<std::string, std::vector<std::string>> byId;
    std::istringstream lines(readFile(rows));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> row;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(fromHex(cell));
      const std::string id = row.at(formatFour ? 44 : 36);
      EXPECT_EQ(byId.count(id), 0u) << id << " twice";
      byId[id] = std::move(row);
    }
    return byId;
  }

  // The reasons the summary gives for each failed item, by id.
  std::map<std::string, std::string> failures() const {
    std::map<std::string, std::string> byId;
    std::istringstream lines(m_out.str());
    const std::string mark = "  failed ";
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(mark)) continue;
      const std::size_t colon = line.find(':', mark.size());
      byId[line.substr(mark.size(), colon - mark.size())] += line.substr(colon + 1) + "\n";
    }
    return byId;
  }

  static inline const std::string kInchItem = "820000000001";
  // A title with an inch mark and a description picture: the picture's
  // folder is named after the title.
  static inline const std::string kInchAnswer =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item>"
      "<title>14\" laptop sleeve</title><cid>50010850</cid><price>99.00</price><num>5</num>"
      "<desc>&lt;img src=&quot;http://img.localhost:{{PORT}}/extra/a.jpg&quot;&gt;</desc>"
      "</item></item_get_response>";

  static inline const std::string kPriceItem = "820000000002";
  static inline const std::string kPriceAnswer =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item>"
      "<title>cup</title><cid>50010850</cid><price>251.56</price><num>5</num>"
      "<skus><sku><price>99.00</price><quantity>5</quantity><properties>1:2</properties></sku>"
      "</skus></item></item_get_response>";

  static inline std::unique_ptr<SandboxServer> s_server;
  static inline fs::path s_root;
  std::ostringstream m_out;
  std::ostringstream m_err;
};

class CliPackageValuesFormatTest : public CliPackageValuesTest,
                                   public ::testing::WithParamInterface<int> {};

TEST_P(CliPackageValuesFormatTest, EveryRowReadsWholeOrItsItemFailsNamingTheColumn) {
  if (!pythonReady()) GTEST_SKIP() << "/usr/bin/python3 is missing: no independent reader";
  const bool formatFour = GetParam() == 4;
  const fs::path folder = s_root / ("format" + std::to_string(GetParam()));
  fs::create_directories(folder);
  const fs::path package = folder / "values.csv";
  std::vector<std::string> args = {"copy"};
  for (std::size_t f = 0; f < fields().size(); ++f) {
    for (std::size_t v = 0; v < hostiles().size(); ++v) args.push_back(itemIdOf(f, v));
  }
  args.insert(args.end(), {"-o", package.string(), "--format", std::to_string(GetParam())});
  ASSERT_EQ(cli(args), kExitSomeFailed) << m_err.str();

  const auto rows = readBack(package, formatFour);
  const auto failed = failures();
  for (std::size_t f = 0; f < fields().size(); ++f) {
    const Field& field = fields()[f];
    const std::size_t column = formatFour ? field.four : field.five;
    for (std::size_t v = 0; v < hostiles().size(); ++v) {
      const Hostile& hostile = hostiles()[v];
      const std::string id = itemIdOf(f, v);
      SCOPED_TRACE(field.path + " holding " + hostile.label + " (item " + id + ")");
      const auto row = rows.find(id);
      const auto failure = failed.find(id);
      EXPECT_TRUE((row == rows.end()) != (failure == failed.end()))
          << "an item has a row or is named as failed, never both or neither";
      if (hostile.noText) continue;
      const bool fails = (field.reach == Reach::number && !hostile.bytes.empty()) ||
                         (field.reach == Reach::codedWhenEmpty && !hostile.bytes.empty()) ||
                         (field.path == "title" && hostile.bytes.empty());
      if (fails) {
        ASSERT_NE(failure, failed.end());
        // An empty title is the answer's lack, said in English; a value that
        // fits no column is named by its column in the detail.
        const bool noTitle = field.path == "title" && hostile.bytes.empty();
        EXPECT_NE(failure->second.find(noTitle ? "no item title" : field.column), std::string::npos)
            << failure->second;
        continue;
      }
      ASSERT_NE(row, rows.end()) << (failure != failed.end() ? failure->second : "");
      const std::string expected =
          field.expected ? field.expected(hostile.bytes, formatFour) : hostile.bytes;
      EXPECT_TRUE(row->second.at(column) == expected)
          << "read " << row->second.at(column).size()
          << " bytes: " << row->second.at(column).substr(0, 80) << "\nwanted " << expected.size()
          << " bytes: " << expected.substr(0, 80);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CliPackageValuesFormatTest, ::testing::Values(4, 5),
                         [](const auto& format) {
                           return "format" + std::to_string(format.param);
                         });

// A title with an inch mark names the folder of its description pictures:
// the folder holds no quote, the row reads whole and the description points
// at the picture, so check finds nothing to say.
TEST_F(CliPackageValuesTest, TitleWithAnInchMarkKeepsTheRowWhole) {
  if (!pythonReady()) GTEST_SKIP() << "/usr/bin/python3 is missing: no independent reader";
  const fs::path folder = s_root / "inch";
  fs::create_directories(folder);
  const fs::path package = folder / "inch.csv";
  ASSERT_EQ(cli({"copy", kInchItem, "-o", package.string(), "--desc-pictures"}), kExitSucceeded)
      << m_out.str() << m_err.str();
  const auto rows = readBack(package, false);
  ASSERT_EQ(rows.size(), 1u);
  const std::vector<std::string>& row = rows.begin()->second;
  EXPECT_EQ(row[0], "14\" laptop sleeve");
  const fs::path pictures = packageFolder(package) / "14_ laptop sleeve";
  ASSERT_TRUE(fs::is_directory(pictures));
  const std::string& desc = row[20];
  const std::size_t at = desc.find("file://");
  ASSERT_NE(at, std::string::npos) << desc;
  const fs::path file = localFilePath(desc.substr(at, desc.find('"', at) - at));
  EXPECT_EQ(file.parent_path(), fs::absolute(pictures));
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
  EXPECT_EQ(cli({"check", package.string()}), kExitSucceeded) << m_out.str() << m_err.str();
}

// An adjusted price is a plain decimal to the cent, item and SKUs alike;
// one that comes out below a cent fails its item with the reason.
TEST_F(CliPackageValuesTest, AdjustedPricesAreCentsOrTheItemFails) {
  if (!pythonReady()) GTEST_SKIP() << "/usr/bin/python3 is missing: no independent reader";
  const fs::path folder = s_root / "prices";
  fs::create_directories(folder);
  const fs::path package = folder / "prices.csv";
  ASSERT_EQ(cli({"copy", kPriceItem, "-o", package.string(), "--percent", "120"}), kExitSucceeded)
      << m_out.str() << m_err.str();
  const auto rows = readBack(package, false);
  ASSERT_EQ(rows.count(kPriceItem), 1u);
  EXPECT_EQ(rows.at(kPriceItem)[7], "301.87");
  EXPECT_EQ(rows.at(kPriceItem)[30], "118.8:5::1:2;;");

  EXPECT_EQ(cli({"copy", kPriceItem, "-o", package.string(), "--percent", "0.0000001"}),
            kExitNoPackage);
  EXPECT_NE(failures()[kPriceItem].find("调整后的价格低于0.01：“251.56” × “0.0000001”%"),
            std::string::npos)
      << m_out.str();
}

}  // namespace
}  // namespace tessaly
