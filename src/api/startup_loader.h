#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "api/credential_list.h"
#include "net/net_result.h"
#include "settings/host_config.h"
#include "shared/failure_kind.h"

namespace tessaly {

// Fetches the maker's credential file; tests put fakes here.
using CredentialFetch = std::function<NetResult(const std::string& address, std::stop_token)>;

// comHttpFetchResult() with every option at its default.
CredentialFetch makerCredentialFetch();

// A place start-up looked for credential sets and why it gave none (plain
// ASCII words; `where` is a file path or an address), with the kind of
// failure the user is told of.
struct StartupSource {
  std::string where;
  std::string problem;
  FailureKind kind = FailureKind::noCredentials;
};

// What start-up needs before a window or a command can work: the hosts of
// the outside services and the credential sets.
struct StartupConfig {
  HostConfig hosts;
  CredentialList credentials;
  // Every place looked at that gave no sets, in the order they were tried.
  std::vector<StartupSource> tried;

  bool ok() const { return !credentials.empty(); }
};

// Reads HOME/options/hosts.ini (and trusts the certificate authority it
// names, trustExtraAuthority), then takes the credential sets of the local
// HOME/options/app3.xml when it holds any, otherwise those of the maker's
// server (not asked when hosts.ini names no maker). A stop requested through
// `stop` ends the maker's download within about 100 ms; start-up then has no
// sets.
StartupConfig loadStartup(const std::filesystem::path& home, std::stop_token stop = {},
                          const CredentialFetch& fetch = makerCredentialFetch());

// Why start-up has no credential sets, as the user is told: the last place
// tried (the maker's server when one is named), the kind and the detail.
Failure startupFailure(const StartupConfig& config);

// The places tried, one "  WHERE: PROBLEM" line each, for a terminal.
std::string startupProblems(const StartupConfig& config);

}  // namespace tessaly
