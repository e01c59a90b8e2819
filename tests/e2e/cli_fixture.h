/*
 * Runs the command line in this process against one sandbox server shared by the whole suite.
 * SetUpTestSuite starts the server and writes its home folder under the temp directory, named
 * after the server's port, and TearDownTestSuite removes both. Before each test, SetUp sets
 * latency back to zero, empties the recorded requests and makes a fresh numbered folder. cli()
 * empties the captured streams first, so m_out and m_err hold only the text of the latest call.
 * The static helpers read the server's catalogue and requests, so they work only after the suite
 * is set up.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "support/process_environment.h"

namespace tessaly {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  // Truncates so that a shorter write leaves none of the old bytes behind. If the file cannot be
  // opened, the write fails silently.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets an environment variable for one scope and removes it again.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : m_name(name) { set(value); }
  ~ScopedVariable() { set(nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const char* value) {
    value ? testing_support::setEnvironment(m_name, value)
          : testing_support::clearEnvironment(m_name);
  }
  // Only the pointer is kept, so the name string must outlive this object.
  const char* m_name;
};

// tessaly-cli run in this process against a sandbox marketplace shared by
// the suite; each test gets a folder of its own.
class CliFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_server = std::make_unique<SandboxServer>();
    ASSERT_TRUE(s_server->start()) << s_server->errorText();
    s_home = std::filesystem::temp_directory_path() /
             ("tessaly-cli-e2e-" + std::to_string(s_server->port()));
    std::filesystem::create_directories(s_home);
    ASSERT_TRUE(s_server->writeHome(s_home));
  }
  static void TearDownTestSuite() {
    s_server.reset();
    std::filesystem::remove_all(s_home);
  }

  void SetUp() override {
    ASSERT_TRUE(s_server);
    s_server->setLatencyMs(0);
    s_server->clearRequests();
    // s_runs is never reset, so each test in the process gets run-1, run-2 and so on, and no test
    // reuses a folder left by another.
    m_folder = s_home / ("run-" + std::to_string(++s_runs));
    std::filesystem::create_directories(m_folder);
  }

  int cli(const std::vector<std::string>& args) {
    m_out.str("");
    m_err.str("");
    return runCommandLine(args, "/nonexistent/tessaly-cli", m_out, m_err);
  }

  static std::string itemId(int shop, std::size_t index) {
    // at() throws std::out_of_range when the shop has `index` items or fewer.
    return s_server->catalogue().itemsOfShop(shop).at(index)->numIid;
  }
  static std::string shopAddress(int shop) {
    return "http://" + s_server->hostName("shop" + std::to_string(shop)) + "/index.htm";
  }
  static std::size_t requests() { return s_server->requests().size(); }

  static inline std::unique_ptr<SandboxServer> s_server;
  static inline std::filesystem::path s_home;
  static inline int s_runs = 0;
  std::filesystem::path m_folder;
  std::ostringstream m_out;
  std::ostringstream m_err;
};

}  // namespace tessaly
