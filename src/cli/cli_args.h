#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "collect/collect_mode.h"
#include "shared/package_format.h"

namespace tessaly {

// The options every command takes, as typed.
struct CommonArgs {
  std::optional<std::filesystem::path> home;
  bool quiet = false;
  bool verbose = false;
  bool noColor = false;
  std::filesystem::path logFile;  // empty: no log file
};

struct CollectArgs {
  CollectMode mode = CollectMode::None;
  std::string address;  // UTF-8
  std::filesystem::path listFile = "item_list.txt";
  bool append = false;
};

struct CopyArgs {
  std::vector<std::string> inputs;  // list files, item ids, item addresses
  std::filesystem::path out;
  std::optional<PackageFormat> format;
  std::optional<std::string> percent;
  std::optional<std::string> decimals;
  std::optional<std::string> stock;
  std::optional<int> failureMode;
  std::vector<std::string> replacements;  // FROM=TO
  bool descPictures = false;
  bool taobaoOnly = false;
  std::optional<std::filesystem::path> optionsFile;
  int workers = 5;
  bool resume = false;                               // continue the unfinished run of the package
  bool restart = false;                              // discard it and copy every item
  std::optional<std::filesystem::path> retryFailed;  // the package whose failed items to copy again
};

struct ItemArgs {
  std::string itemId;
  PackageFormat format = PackageFormat::assistant5;
};

struct DemoArgs {
  std::filesystem::path outFolder = "out";
  PackageFormat format = PackageFormat::assistant5;
};

struct CheckArgs {
  std::filesystem::path package;
};

}  // namespace tessaly
