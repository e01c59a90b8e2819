/*
 * Reads and writes the [hosts] section of HOME/options/hosts.ini through IniFile, and chooses the
 * home folder. tessalyHome gathers the environment variables and the program's folder into
 * HomeSources for chooseTessalyHome, which falls back to userDataHome. preparedTessalyHome then
 * copies the shipped options files into that home. isUserDataHome recomputes userDataHome from the
 * environment alone and compares against it.
 */
#include "settings/host_config.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "settings/home_environment.h"
#include "settings/ini_file.h"
#include "shared/path_text.h"
#include "text/ascii_text.h"

namespace tessaly {
namespace {

constexpr const char* kSection = "hosts";

// The prefix is compared by path components, so "/usrx" does not count as lying under it.
const std::filesystem::path kSystemPrefix("/usr");

// A blank value counts as missing, so a half-filled file never leaves a
// service without a host.
void readHost(const IniFile& ini, const char* key, std::string& host) {
  const std::string value = ini.read(kSection, key);
  if (!value.empty()) host = value;
}

// The sources the environment gives; the program's folder is left out.
HomeSources environmentHomeSources() {
  HomeSources sources;
  sources.tessalyHome = pathVariable("TESSALY_HOME");
  sources.dataHome = pathVariable(dataHomeVariable());
  sources.userHome = pathVariable(userHomeVariable());
  return sources;
}

}  // namespace

std::filesystem::path hostsFilePath(const std::filesystem::path& home) {
  return home / "options" / "hosts.ini";
}

std::string serviceOrigin(std::string_view host) {
  const std::string lowered = lowerAscii(host.substr(0, 8));
  if (lowered.starts_with("http://") || lowered == "https://") return std::string(host);
  return "http://" + std::string(host);
}

HostConfig loadHostConfig(const std::filesystem::path& home) {
  const std::filesystem::path file = hostsFilePath(home);
  const IniFile ini = IniFile::load(file);
  HostConfig config;
  readHost(ini, "gateway", config.gateway);
  readHost(ini, "maker", config.maker);
  readHost(ini, "item", config.item);
  readHost(ini, "mall", config.mall);
  readHost(ini, "example_shop", config.exampleShop);
  readHost(ini, "example_item", config.exampleItem);
  readHost(ini, "example_list", config.exampleList);
  if (const std::string authority = ini.read(kSection, "ca_file"); !authority.empty())
    config.authorityFile = file.parent_path() / pathFromGbk(authority);
  return config;
}

bool saveHostConfig(const std::filesystem::path& home, const HostConfig& config) {
  const std::filesystem::path file = hostsFilePath(home);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return false;
  // The existing file is loaded first, so its lines outside these eight keys are kept.
  IniFile ini = IniFile::load(file);
  ini.write(kSection, "gateway", config.gateway);
  ini.write(kSection, "maker", config.maker);
  ini.write(kSection, "item", config.item);
  ini.write(kSection, "mall", config.mall);
  ini.write(kSection, "example_shop", config.exampleShop);
  ini.write(kSection, "example_item", config.exampleItem);
  ini.write(kSection, "example_list", config.exampleList);
  ini.write(kSection, "ca_file", gbkFromPath(config.authorityFile));
  return ini.save(file);
}

std::filesystem::path chooseTessalyHome(const HomeSources& sources) {
  if (!sources.tessalyHome.empty()) return sources.tessalyHome;
  // Packages install programs for everyone under /usr; the program's folder
  // there is no place for one user's options, even where root may write.
  const auto [usr, rest] =
      std::mismatch(kSystemPrefix.begin(), kSystemPrefix.end(), sources.programFolder.begin(),
                    sources.programFolder.end());
  // mismatch walks "/" and "usr" against the program folder's components. For "/usr/bin" both
  // match and the iterator reaches the end; for "/opt/tessaly" it stops at "opt".
  const bool system = usr == kSystemPrefix.end();
  if (sources.programFolderWritable && !system) return sources.programFolder;
  const std::filesystem::path dataHome = userDataHome(sources);
  // With no usable data folder, the program's folder is returned even when it is not writable or
  // lies under /usr.
  return dataHome.empty() ? sources.programFolder : dataHome;  // no better place is known
}

std::filesystem::path userDataHome(const HomeSources& sources) {
  // A relative data-folder variable is ignored, and the home variable is used instead.
  if (sources.dataHome.is_absolute()) return sources.dataHome / "tessaly";
  if (!sources.userHome.empty()) return sources.userHome / userDataUnderHome() / "tessaly";
  return {};
}

std::filesystem::path tessalyHome(const std::filesystem::path& programFile) {
  HomeSources sources = environmentHomeSources();
  sources.programFolder = programFile.parent_path();
  sources.programFolderWritable = mayWriteTo(sources.programFolder);
  return chooseTessalyHome(sources);
}

bool isUserDataHome(const std::filesystem::path& home) {
  const std::filesystem::path dataHome = userDataHome(environmentHomeSources());
  // Both with a trailing separator, so "a/tessaly/" matches "a/tessaly".
  return !dataHome.empty() && (home / "").lexically_normal() == (dataHome / "").lexically_normal();
}

std::vector<std::string> adoptShippedOptions(const std::filesystem::path& programFolder,
                                             const std::filesystem::path& home) {
  std::vector<std::string> adopted;
  std::error_code error;
  // equivalent fails, returning false, when either folder does not exist, so a home not yet
  // created still gets the copies.
  if (std::filesystem::equivalent(programFolder, home, error)) return adopted;
  for (const char* name : {"options.ini", "hosts.ini"}) {
    const std::filesystem::path shipped = programFolder / "options" / name;
    const std::filesystem::path own = home / "options" / name;
    // A missing shipped file, or an own file already in place, skips that name. Errors in these
    // checks count as false.
    if (!std::filesystem::is_regular_file(shipped, error) || std::filesystem::exists(own, error)) {
      continue;
    }
    std::filesystem::create_directories(own.parent_path(), error);
    // Only the names that copy_file reports as copied are listed. A failed create_directories
    // shows up as a failed copy.
    if (std::filesystem::copy_file(shipped, own, error)) adopted.emplace_back(name);
  }
  return adopted;
}

std::filesystem::path preparedTessalyHome(const std::filesystem::path& programFile) {
  const std::filesystem::path home = tessalyHome(programFile);
  // The list of adopted names is not used here.
  adoptShippedOptions(programFile.parent_path(), home);
  return home;
}

}  // namespace tessaly
