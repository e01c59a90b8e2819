#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/clock.h"

namespace tessaly {

// One request parameter of a REST call.
struct RestParameter {
  std::string name;
  std::string value;

  friend bool operator==(const RestParameter&, const RestParameter&) = default;
};

// One call of a REST method, before signing. Every member has a default so
// callers can name only the fields they set.
struct RestRequest {
  std::string appKey{};
  std::string appSecret{};
  std::string session{};
  std::string format{};      // empty means "xml"
  std::string signMethod{};  // empty means "md5"
  std::string method{};
  std::vector<RestParameter> extras{};  // put first, in this order, before sorting
};

// The value of "fields" in an item query: sent and signed exactly as it
// stands, with its trailing blank and its repeated names.
extern const std::string_view kItemGetFields;

// Sorts parameters by name (bytes compared unsigned, a prefix first) with
// the gateway's exchange sort, then drops every entry whose name or value is
// empty.
std::vector<RestParameter> sortedRestParameters(std::vector<RestParameter> parameters);

// The text that is signed: the secret, each name directly followed by its
// value, the secret again.
std::string restSignedText(const std::vector<RestParameter>& sorted, std::string_view appSecret);

// The signature: MD5 of the signed text as 32 upper-case hex digits.
std::string restSignature(const std::vector<RestParameter>& sorted, std::string_view appSecret);

// A date and time as the "timestamp" parameter writes it:
// "2013-01-02 09:05:03".
std::string restTimestampText(const LocalTime& time);

// The complete signed address serviceOrigin(gatewayHost) + "/router/rest?" +
// query. The values are signed as they stand; in the query the bytes that
// would change its shape ("%", "&", "=", "#", "+") are percent-encoded, so
// the gateway decodes exactly the signed values (blanks and other bytes a
// request line cannot carry are escaped by the transport). The timestamp is
// the clock's Beijing time. Empty when the app key or secret is empty; the
// clock is then not read. Otherwise the clock is read once.
std::string buildSignedRestAddress(const RestRequest& request, std::string_view gatewayHost,
                                   const Clock& clock);

// The signed address of one taobao.item.get call for the item id.
std::string buildItemGetAddress(std::string_view itemId, std::string_view appKey,
                                std::string_view appSecret, std::string_view gatewayHost,
                                const Clock& clock);

}  // namespace tessaly
