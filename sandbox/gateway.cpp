/*
 * Implements the sandbox REST gateway. answer() checks a call's decoded parameters in a fixed
 * order and returns the first matching error_response; otherwise it checks the MD5 signature with
 * the secret of the matching credential, counts the call against that key's per-second quota and
 * returns the stored answer for the item id. One mutex guards the credentials, the per-key usage
 * windows and the stored answers, so setAnswers and setQuota can run while calls are being
 * answered.
 */
#include "gateway.h"

#include <cctype>

#include "item_answer.h"

namespace tessaly {
namespace {

// Returns the first value under name, or null when it is absent, so a repeated parameter is read
// only where it first appears, although gatewaySignature signs every occurrence.
const std::string* parameter(const QueryParameters& parameters, const std::string& name) {
  for (const auto& [key, value] : parameters)
    if (key == name) return &value;
  return nullptr;
}

// Checks only the shape: 19 characters, each 'd' a digit and every other character matching
// literally, so ranges are not checked and a month of 99 passes.
bool isTimestamp(const std::string& text) {
  static const std::string shape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

// True only for a non-empty run of ASCII digits, with no length limit; a number too large for any
// integer type passes and is looked up as text.
bool isDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// Each entry holds an app key, its secret and its calls per second; withinQuota treats zero or a
// negative quota as no limit.
std::vector<SandboxCredential> demoCredentials() {
  return {
      {"21000001", "5d1c8e0a7b3f4a2c9e6d1b0a8f7c6e5d", 2},
      {"21000002", "a1b2c3d4e5f60718293a4b5c6d7e8f90", 1},
      {"21000003", "0f1e2d3c4b5a69788796a5b4c3d2e1f0", 0},
      {"21000004", "9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b", 5},
  };
}

Gateway::Gateway(std::vector<SandboxCredential> credentials)
    : m_credentials(std::move(credentials)) {}

void Gateway::setAnswers(std::map<std::string, std::string> answers) {
  std::lock_guard lock(m_mutex);
  m_answers = std::move(answers);
}

// Changes the quota of every credential with this key, and of none if the key is unknown, then
// drops the key's usage window so that its next call opens a fresh one.
void Gateway::setQuota(const std::string& appKey, int callsPerSecond) {
  std::lock_guard lock(m_mutex);
  for (SandboxCredential& credential : m_credentials)
    if (credential.appKey == appKey) credential.callsPerSecond = callsPerSecond;
  m_usage.erase(appKey);
}

std::vector<SandboxCredential> Gateway::credentials() const {
  std::lock_guard lock(m_mutex);
  return m_credentials;
}

// A fixed-window counter, called by answer() with m_mutex held. A window opens on the first call,
// or when a second has passed since it opened, and refused calls still count. With a quota of 2,
// calls at 0, 0.3 and 0.6 s count 1, 2 and 3, so the third is refused; a call at 1.1 s opens a new
// window.
bool Gateway::withinQuota(const SandboxCredential& credential) {
  if (credential.callsPerSecond <= 0) return true;
  const auto now = std::chrono::steady_clock::now();
  Usage& usage = m_usage[credential.appKey];
  if (usage.calls == 0 || now - usage.windowStart >= std::chrono::seconds(1)) {
    usage.windowStart = now;
    usage.calls = 0;
  }
  return ++usage.calls <= credential.callsPerSecond;
}

// The first failing check wins, and the order is method, app key, sign present, timestamp,
// version, format, sign_method, signature value, quota and then the item arguments; a call over
// its quota that also has a bad signature therefore gets code 25, not 7.
std::string Gateway::answer(const QueryParameters& parameters) {
  auto value = [&](const char* name) { return parameter(parameters, name); };
  const std::string* method = value("method");
  if (!method || method->empty()) return errorAnswerXml(21, "Missing Method");
  if (*method != "taobao.item.get") return errorAnswerXml(22, "Invalid Method");
  const std::string* appKey = value("app_key");
  if (!appKey || appKey->empty()) return errorAnswerXml(28, "Missing App Key");

  // The lock is held from the credential lookup to the answer lookup, because credential points
  // into m_credentials, which setQuota changes under the same lock.
  std::lock_guard lock(m_mutex);
  const SandboxCredential* credential = nullptr;
  for (const SandboxCredential& candidate : m_credentials)
    if (candidate.appKey == *appKey) credential = &candidate;
  if (!credential) return errorAnswerXml(29, "Invalid App Key");
  const std::string* sign = value("sign");
  if (!sign || sign->empty()) return errorAnswerXml(24, "Missing Signature");
  const std::string* timestamp = value("timestamp");
  if (!timestamp || timestamp->empty()) return errorAnswerXml(30, "Missing Timestamp");
  if (!isTimestamp(*timestamp)) return errorAnswerXml(31, "Invalid Timestamp");
  const std::string* version = value("v");
  if (!version || version->empty()) return errorAnswerXml(32, "Missing Version");
  if (*version != "2.0") return errorAnswerXml(34, "Unsupported Version");
  const std::string* format = value("format");
  // An absent or empty format or sign_method is accepted; only a different non-empty value is
  // refused.
  if (format && !format->empty() && *format != "xml") return errorAnswerXml(23, "Invalid Format");
  const std::string* signMethod = value("sign_method");
  if (signMethod && !signMethod->empty() && *signMethod != "md5")
    return errorAnswerXml(41, "Invalid Arguments", "isv.invalid-parameter:sign_method",
                          "this gateway signs with md5 only");
  // The signature covers every parameter except sign, including ones the gateway ignores, so
  // adding any parameter changes the expected value.
  if (*sign != gatewaySignature(parameters, credential->appSecret))
    return errorAnswerXml(25, "Invalid signature");
  // Quota is counted only after the signature matches, so badly signed calls do not use up a key's
  // allowance.
  if (!withinQuota(*credential))
    return errorAnswerXml(7, "App Call Limited", "accesscontrol.limited-by-app-access-count",
                          "This ban will last for 1 more seconds");
  const std::string* fields = value("fields");
  const std::string* numIid = value("num_iid");
  // When both are missing, the sub_msg names num_iid.
  if (!fields || fields->empty() || !numIid || numIid->empty())
    return errorAnswerXml(40, "Missing Required Arguments", "isv.missing-parameter",
                          !numIid || numIid->empty() ? "num_iid" : "fields");
  if (!isDigits(*numIid))
    return errorAnswerXml(41, "Invalid Arguments", "isv.invalid-parameter:num_iid",
                          "num_iid must be a number");
  // num_iid is looked up as text, so "007" and "7" are different ids.
  const auto found = m_answers.find(*numIid);
  if (found == m_answers.end())
    return errorAnswerXml(15, "Remote service error", "isv.item-not-exist:invalid-numIid",
                          "no item with num_iid " + *numIid);
  // The stored answer is returned as it is; fields must be present but does not filter it.
  return found->second;
}

}  // namespace tessaly
