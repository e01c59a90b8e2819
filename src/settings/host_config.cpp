#include "settings/host_config.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "settings/ini_file.h"

namespace tessaly {
namespace {

constexpr const char* kSection = "hosts";

const std::filesystem::path kSystemPrefix("/usr");

// A blank value counts as missing, so a half-filled file never leaves a
// service without a host.
void readHost(const IniFile& ini, const char* key, std::string& host) {
  const std::string value = ini.read(kSection, key);
  if (!value.empty()) host = value;
}

bool mayWriteTo(const std::filesystem::path& folder) {
#ifdef _WIN32
  return ::_waccess(folder.c_str(), 2) == 0;
#else
  return ::access(folder.c_str(), W_OK) == 0;
#endif
}

}  // namespace

std::filesystem::path hostsFilePath(const std::filesystem::path& home) {
  return home / "options" / "hosts.ini";
}

HostConfig loadHostConfig(const std::filesystem::path& home) {
  const IniFile ini = IniFile::load(hostsFilePath(home));
  HostConfig config;
  readHost(ini, "gateway", config.gateway);
  readHost(ini, "maker", config.maker);
  readHost(ini, "item", config.item);
  readHost(ini, "mall", config.mall);
  readHost(ini, "example_shop", config.exampleShop);
  return config;
}

bool saveHostConfig(const std::filesystem::path& home, const HostConfig& config) {
  const std::filesystem::path file = hostsFilePath(home);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return false;
  IniFile ini = IniFile::load(file);
  ini.write(kSection, "gateway", config.gateway);
  ini.write(kSection, "maker", config.maker);
  ini.write(kSection, "item", config.item);
  ini.write(kSection, "mall", config.mall);
  ini.write(kSection, "example_shop", config.exampleShop);
  return ini.save(file);
}

std::filesystem::path chooseTessalyHome(const HomeSources& sources) {
  if (!sources.tessalyHome.empty()) return sources.tessalyHome;
  // Packages install programs for everyone under /usr; the program's folder
  // there is no place for one user's options, even where root may write.
  const auto [usr, rest] =
      std::mismatch(kSystemPrefix.begin(), kSystemPrefix.end(), sources.programFolder.begin(),
                    sources.programFolder.end());
  const bool system = usr == kSystemPrefix.end();
  if (sources.programFolderWritable && !system) return sources.programFolder;
  const std::filesystem::path dataHome(sources.dataHome);
  if (dataHome.is_absolute()) return dataHome / "tessaly";
  if (!sources.userHome.empty()) {
    return std::filesystem::path(sources.userHome) / ".local" / "share" / "tessaly";
  }
  return sources.programFolder;  // no better place is known
}

std::filesystem::path tessalyHome(const std::filesystem::path& programFile) {
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  HomeSources sources;
  sources.programFolder = programFile.parent_path();
  sources.programFolderWritable = mayWriteTo(sources.programFolder);
  sources.tessalyHome = variable("TESSALY_HOME");
  sources.dataHome = variable("XDG_DATA_HOME");
  sources.userHome = variable("HOME");
  return chooseTessalyHome(sources);
}

}  // namespace tessaly
