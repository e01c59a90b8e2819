#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Where the outside services live. Each value is a host with an optional
// port ("gw.localhost:8123"); the gateway and the maker may be given as an
// https address ("https://gw.localhost:8123"), then reached over TLS.
struct HostConfig {
  std::string gateway = "gw.api.taobao.com";            // REST gateway
  std::string maker;                                    // maker's server; no default
  std::string item = "item.taobao.com";                 // marketplace item pages
  std::string mall = "detail.tmall.com";                // mall item-detail pages
  std::string exampleShop = "shop00000000.taobao.com";  // a placeholder shop
  // Whole addresses, not hosts: an item page and a category page for the
  // example button of the single-item and list pages; none by default.
  std::string exampleItem;
  std::string exampleList;
  // A certificate authority (PEM file) https transfers trust besides the
  // system's, for a test service; empty trusts none.
  std::filesystem::path authorityFile;
};

// The address of a service's host value without a trailing "/": the value
// as given when it begins with "http://" or "https://" (any letter case),
// else "http://" + value.
std::string serviceOrigin(std::string_view host);

// HOME/options/hosts.ini
std::filesystem::path hostsFilePath(const std::filesystem::path& home);

// Reads section [hosts] of HOME/options/hosts.ini (keys gateway, maker, item,
// mall, example_shop, example_item, example_list, ca_file). A missing file,
// key or blank value keeps the default. A relative ca_file is taken from the
// folder of hosts.ini.
HostConfig loadHostConfig(const std::filesystem::path& home);

// Writes all eight keys, creating HOME/options when needed; false on failure.
bool saveHostConfig(const std::filesystem::path& home, const HostConfig& config);

// What the folder that holds options/ is chosen from.
struct HomeSources {
  std::filesystem::path programFolder;
  bool programFolderWritable = false;
  std::filesystem::path tessalyHome;  // $TESSALY_HOME
  std::filesystem::path dataHome;     // $XDG_DATA_HOME; %APPDATA% on Windows
  std::filesystem::path userHome;     // $HOME; %USERPROFILE% on Windows
};

// "tessaly" in the user's data folder ($XDG_DATA_HOME or ~/.local/share; on
// Windows %APPDATA% or %USERPROFILE%\AppData\Roaming): an installed
// program's home. Empty when neither variable gives a folder.
std::filesystem::path userDataHome(const HomeSources& sources);

// $TESSALY_HOME when set; otherwise the program's folder where the user may
// write to it and it is not under /usr; otherwise "tessaly" in the user's
// data folder ($XDG_DATA_HOME or ~/.local/share; on Windows %APPDATA% or
// %USERPROFILE%\AppData\Roaming).
std::filesystem::path chooseTessalyHome(const HomeSources& sources);

// chooseTessalyHome for the running program and its environment. The folder
// may not exist yet; whatever writes into it creates it.
std::filesystem::path tessalyHome(const std::filesystem::path& programFile);

// Whether `home` is userDataHome of this environment: the program is
// installed, and its home is a hidden folder the user does not look into.
bool isUserDataHome(const std::filesystem::path& home);

// Copies options/options.ini and options/hosts.ini that came with the
// program (in its folder) into HOME/options where HOME holds no such file
// yet: a program folder the user may not write to is not the home, and its
// options would otherwise never be read. Files in HOME are never replaced,
// so this happens once, at the first start. The names of the files copied.
std::vector<std::string> adoptShippedOptions(const std::filesystem::path& programFolder,
                                             const std::filesystem::path& home);

// tessalyHome, with the options that came with the program adopted.
std::filesystem::path preparedTessalyHome(const std::filesystem::path& programFile);

// The running program's file (/proc/self/exe on Linux, the module file
// name on Windows), falling back to argv0.
std::filesystem::path programFilePath(const char* argv0);

}  // namespace tessaly
