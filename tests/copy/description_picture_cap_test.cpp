/*
 * Checks that one item fetches no more description pictures than kMaxDescriptionPictures, counted
 * over the <IMG> pass and the background pass together. Every address gets a GIF answer, so only
 * the cap limits the downloads. The test then compares four counts: the download requests, the
 * files written under the title folder, the remote addresses left in the rewritten description,
 * and the log lines that report the cap. Exactly one such line must appear when the cap is passed,
 * and none otherwise.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "copy/item_images.h"
#include "copy_test_support.h"
#include "net/network_policy.h"
#include "picture_calls.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using copy_testing::FakeDownloads;
using copy_testing::kGif;
using copy_testing::logBodies;
using copy_testing::TempFolder;
using copy_testing::transfersFrom;

// label names the instantiated test; images and backgrounds are the counts of each kind of picture
// placed in the description.
struct CapCase {
  const char* label;
  std::size_t images;       // <IMG> pictures
  std::size_t backgrounds;  // background pictures, the second pass
};

class DescriptionPictureCapTest : public ::testing::TestWithParam<CapCase> {};

// An item fetches at most kMaxDescriptionPictures description pictures over
// both passes; the others keep their addresses, and one line says how many.
TEST_P(DescriptionPictureCapTest, FetchesUpToTheCapAndKeepsTheRestAsAddresses) {
  const CapCase& c = GetParam();
  TempFolder temp("desc-cap");
  ManualClock clock;
  OperationLog log(clock);
  RunScope scope(log);
  FakeDownloads downloads;
  std::string desc;
  // Registers a GIF answer for address number i and returns that address without its scheme, so
  // every picture can be fetched and no download fails.
  auto picture = [&](std::size_t i) {
    const std::string address = "img.localhost/" + std::to_string(i) + ".gif";
    downloads.set("http://" + address, {kGif});
    return address;
  };
  std::size_t i = 0;
  for (; i < c.images; ++i) desc += "<IMG src=\"http://" + picture(i) + "\">";
  // i keeps counting from where the <IMG> loop stopped, so every address stays distinct. With
  // kMaxDescriptionPictures - 2 images and 7 backgrounds, the cap is reached after 2 backgrounds
  // and 5 are left unfetched.
  for (; i < c.images + c.backgrounds; ++i) desc += "background=\"\"http://" + picture(i) + "\"\"";
  ItemImages images(scope, clock, transfersFrom(downloads));
  ASSERT_TRUE(copy_testing::descriptionPicturesOnly(images, desc, {"t", "1"}, temp.path() / "p",
                                                    {1, 1, 1}, false, PictureFailureMode::keep));

  const std::size_t total = c.images + c.backgrounds;
  // For example, kMaxDescriptionPictures + 5 pictures give kMaxDescriptionPictures fetches, which
  // leaves 5 remote addresses.
  const std::size_t fetched = std::min(total, kMaxDescriptionPictures);
  EXPECT_EQ(downloads.asked().size(), fetched);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(temp.path() / "p" / "t"))
    ++files;
  EXPECT_EQ(files, fetched);
  std::size_t remote = 0;
  // Searching again from at + 1 counts every remote picture address still left in the rewritten
  // description.
  for (auto at = desc.find("http://img.localhost/"); at != std::string::npos;
       at = desc.find("http://img.localhost/", at + 1))
    ++remote;
  EXPECT_EQ(remote, total - fetched);
  std::size_t capLines = 0;
  for (const std::string& line : logBodies(log, clock.now()))
    capLines += line.find("描述图片多于1000张，其余") != std::string::npos;
  EXPECT_EQ(capLines, total > fetched ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DescriptionPictureCapTest,
    ::testing::Values(CapCase{"past_the_cap_in_the_first_pass", kMaxDescriptionPictures + 5, 0},
                      CapCase{"past_the_cap_over_both_passes", kMaxDescriptionPictures - 2, 7}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
