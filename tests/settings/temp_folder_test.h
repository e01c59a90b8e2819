#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaly::testing_support {

// A test with an empty folder of its own, named after the test and removed
// afterwards.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    m_folder =
        std::filesystem::temp_directory_path() /
        ("tessaly-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  std::filesystem::path m_folder;
};

}  // namespace tessaly::testing_support
