// Two tessaly-cli processes at once: packages whose names share a picture
// folder are both written whole, and a package path a live run writes is
// refused to a second run, which names the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/copy_command.h"
#include "copy/run_scope_marker.h"
#include "e2e/cli_fixture.h"
#include "shared/path_text.h"
#include "shared/pending_file.h"

namespace tessaly {
namespace {

#ifndef _WIN32
class CliSharedFolderTest : public CliFixture {
 protected:
  // Whether every picture of an item is served (the catalogue plants
  // missing and empty ones).
  static bool whole(const CatalogueItem& item) {
    const auto broken = [](const std::string& text) {
      return text.find("/missing_") != std::string::npos ||
             text.find("/empty_") != std::string::npos;
    };
    return !broken(item.desc) &&
           std::none_of(item.itemImages.begin(), item.itemImages.end(), broken);
  }

  // A list file of the whole items [first, first + count) of shop 1.
  std::filesystem::path listFile(const std::string& name, std::size_t first, std::size_t count) {
    std::vector<const CatalogueItem*> items;
    for (const CatalogueItem* item : s_server->catalogue().itemsOfShop(1))
      if (whole(*item)) items.push_back(item);
    std::string text;
    for (std::size_t i = first; i < first + count; ++i)
      text += items.at(i)->title + "||" + items.at(i)->numIid + "||" + items.at(i)->price +
              "||http://x/\r\n";
    const std::filesystem::path file = m_folder / name;
    writeFile(file, text);
    return file;
  }

  std::string copyCommand(const std::filesystem::path& list, const std::filesystem::path& package,
                          const std::string& output) const {
    return std::string(TESSALY_CLI_PROGRAM) + " copy " + list.string() + " -o " + package.string() +
           " --workers 1 --home " + s_home.string() + " > " + (m_folder / output).string() +
           " 2>&1";
  }

  std::string file(const std::string& name) const { return readFile(m_folder / name); }
};

TEST_F(CliSharedFolderTest, RunsSharingAPictureFolderBothFinishAndATakenPackageIsRefused) {
  s_server->setLatencyMs(150);
  const std::filesystem::path part1 = m_folder / "shop.part1.csv";
  const std::filesystem::path part2 = m_folder / "shop.part2.csv";
  const std::filesystem::path first = listFile("first.txt", 0, 8);
  const std::filesystem::path second = listFile("second.txt", 8, 8);
  const std::filesystem::path marker =
      m_folder / ("shop.part1.csv" + std::string(kRunMarkerSuffix));
  // The second run starts once the first has marked its package; the third
  // asks for the first's package while the first still runs.
  const std::string script =
      copyCommand(first, part1, "a.out") + " & A=$!; echo $A > " + (m_folder / "a.pid").string() +
      "; until [ -e " + marker.string() + " ] || ! kill -0 $A 2> /dev/null; do sleep 0.02; done; " +
      copyCommand(second, part2, "b.out") + " & B=$!; " + copyCommand(first, part1, "c.out") +
      "; echo $? > " + (m_folder / "c.code").string() + "; kill -0 $A 2> /dev/null && echo yes > " +
      (m_folder / "a.alive").string() + "; wait $A; echo $? > " + (m_folder / "a.code").string() +
      "; wait $B; echo $? > " + (m_folder / "b.code").string();
  ASSERT_EQ(std::system(("bash -c '" + script + "'").c_str()), 0);

  EXPECT_EQ(file("a.code"), "0\n") << file("a.out");
  EXPECT_EQ(file("b.code"), "0\n") << file("b.out");
  EXPECT_EQ(file("c.code"), std::to_string(kCopyUsageError) + "\n") << file("c.out");
  ASSERT_EQ(file("a.alive"), "yes\n") << "the first run ended before the third asked";
  std::string firstPid = file("a.pid");
  firstPid.pop_back();
  EXPECT_NE(file("c.out").find("pid " + firstPid + ","), std::string::npos) << file("c.out");

  for (const std::filesystem::path& package : {part1, part2}) {
    EXPECT_EQ(cli({"check", package.string()}), kExitSucceeded) << package << "\n"
                                                                << m_out.str() << m_err.str();
    EXPECT_NE(m_out.str().find("8 rows"), std::string::npos) << m_out.str();
  }
  std::size_t pictures = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder / "shop")) {
    EXPECT_FALSE(isPendingTemporaryName(gbkFromPath(entry.path().filename()))) << entry.path();
    pictures += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_GT(pictures, 16u);
  EXPECT_FALSE(std::filesystem::exists(marker));
}
#endif

}  // namespace
}  // namespace tessaly
