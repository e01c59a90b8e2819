#include "settings/host_config.h"

#include <cstdlib>
#include <system_error>

#include "settings/ini_file.h"

namespace tessaly {
namespace {

constexpr const char* kSection = "hosts";

// A blank value counts as missing, so a half-filled file never leaves a
// service without a host.
void readHost(const IniFile& ini, const char* key, std::string& host) {
  const std::string value = ini.read(kSection, key);
  if (!value.empty()) host = value;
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

std::filesystem::path tessalyHome(const std::filesystem::path& programFile) {
  if (const char* home = std::getenv("TESSALY_HOME"); home && *home) return home;
  return programFile.parent_path();
}

}  // namespace tessaly
