/*
 * Loads the start-up settings: the host configuration, an extra TLS authority, then the credential
 * sets. The local credential file under HOME is tried first, and the maker's server only when the
 * local file gave no sets. Every source that yields nothing adds an entry to `tried`, giving where
 * it was and why it failed. startupFailure reports the last entry and startupProblems lists them
 * all.
 */
#include "api/startup_loader.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "net/com_http_fetch.h"
#include "net/tls_trust.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

constexpr const char* kNoSets =
    "holds no credential set (not XML, or no child element under its document element)";

// The local credential file's sets, or why there are none.
CredentialList localSets(const std::filesystem::path& home, std::vector<StartupSource>& tried) {
  const std::filesystem::path file = localCredentialFile(home);
  std::error_code error;
  // The error_code overload never throws; an error reading the file's status counts as "not
  // there".
  if (!std::filesystem::exists(file, error)) {
    tried.push_back({utf8FromPath(file), "not there"});
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  // A path that exists but is not a regular file, such as a directory, is reported as unreadable
  // even if the stream opened.
  if (!std::filesystem::is_regular_file(file, error) || !in) {
    tried.push_back({utf8FromPath(file), "cannot be read"});
    return {};
  }
  // Reads the whole file in binary mode, so the bytes reach the parser unchanged.
  CredentialList sets = CredentialList::fromXml(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  if (sets.empty()) tried.push_back({utf8FromPath(file), kNoSets});
  return sets;
}

CredentialList makerSets(const std::filesystem::path& home, const HostConfig& hosts,
                         std::stop_token stop, const CredentialFetch& fetch,
                         std::vector<StartupSource>& tried) {
  // Without a maker host no request is sent, and the hosts file is named as the place to fix.
  if (hosts.maker.empty()) {
    tried.push_back(
        {utf8FromPath(hostsFilePath(home)), "names no maker host (key maker of [hosts])"});
    return {};
  }
  const std::string address = credentialFileAddress(hosts.maker);
  // The stop token lets a shutdown cancel a slow fetch.
  const NetResult answer = fetch(address, std::move(stop));
  if (!answer) {
    tried.push_back({address, "no answer: " + answer.failure().detail, answer.failure().kind});
    return {};
  }
  CredentialList sets = CredentialList::fromXml(answer->body);
  // The status and body size are only reported; whether sets were found decides success.
  if (sets.empty())
    tried.push_back({address, "the answer (status " + std::to_string(answer->status) + ", " +
                                  std::to_string(answer->body.size()) + " bytes) " + kNoSets});
  return sets;
}

}  // namespace

CredentialFetch makerCredentialFetch() {
  return [](const std::string& address, std::stop_token stop) {
    return comHttpFetchResult(address, {}, std::move(stop));
  };
}

StartupConfig loadStartup(const std::filesystem::path& home, std::stop_token stop,
                          const CredentialFetch& fetch) {
  StartupConfig config;
  config.hosts = loadHostConfig(home);
  // Done before any credential fetch, which comes only after it in this sequence.
  trustExtraAuthority(config.hosts.authorityFile);
  config.credentials = localSets(home, config.tried);
  // A local file with sets takes precedence; the maker's server is asked only when it gave none.
  if (config.credentials.empty())
    config.credentials = makerSets(home, config.hosts, std::move(stop), fetch, config.tried);
  return config;
}

Failure startupFailure(const StartupConfig& config) {
  // With no recorded source, the failure is the bare noCredentials kind with no place.
  if (config.tried.empty()) return {FailureKind::noCredentials};
  const StartupSource& last = config.tried.back();
  // Entries are kept in UTF-8 and converted to GBK only here; the kind is the one the last source
  // recorded.
  return {last.kind, utf8ToGbk(last.where), utf8ToGbk(last.problem)};
}

std::string startupProblems(const StartupConfig& config) {
  std::string text;
  for (const StartupSource& source : config.tried)
    text += "  " + source.where + ": " + source.problem + "\n";
  return text;
}

}  // namespace tessaly
