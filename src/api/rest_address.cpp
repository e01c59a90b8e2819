/*
 * Builds signed gateway REST addresses. The request's own parameters and the fixed protocol ones
 * are gathered, sorted by name and cleared of empties. That one sorted list is then written both
 * as the query and into the signed text, so what is sent matches what is signed. The signature is
 * MD5 over the secret, each name and value, and the secret again.
 */
#include "api/rest_address.h"

#include <cstdio>
#include <utility>

#include "api/md5_hex.h"
#include "settings/host_config.h"
#include "text/ascii_text.h"

namespace tessaly {

const std::string_view kItemGetFields =
    "prop_img.url,prop_img.properties,item_img.url,desc,title,cid,price,num,post_fee,input_str,"
    "input_pids,seller_cids,props,input_pids,input_str,property_alias,sku,outer_id,"
    "approve_status,has_discount,has_invoice,has_warranty,has_showcase,valid_thru,list_time,"
    "modified,delist_time,postage_id,location,freight_payer,post_fee,express_fee,ems_fee,"
    "has_warranty ";

// Names compare byte by byte, so "v", "app_key", "format" sort to app_key, format, v.
std::vector<RestParameter> sortedRestParameters(std::vector<RestParameter> parameters) {
  // The gateway signs in the order this exact exchange sort leaves; it is not
  // stable, so entries of equal name keep the order it gives them.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    for (std::size_t j = i + 1; j < parameters.size(); ++j) {
      if (parameters[i].name > parameters[j].name) std::swap(parameters[i], parameters[j]);
    }
  }
  // "session" is always pushed, even when empty; dropping empties here keeps it out of both the
  // query and the signature.
  std::erase_if(parameters, [](const RestParameter& parameter) {
    return parameter.name.empty() || parameter.value.empty();
  });
  return parameters;
}

std::string restSignedText(const std::vector<RestParameter>& sorted, std::string_view appSecret) {
  std::string text(appSecret);
  // With secret S and parameters a=1, b=2 the signed text is "Sa1b2S".
  for (const RestParameter& parameter : sorted) text += parameter.name + parameter.value;
  text += appSecret;
  return text;
}

std::string restSignature(const std::vector<RestParameter>& sorted, std::string_view appSecret) {
  return upperAscii(md5Hex(restSignedText(sorted, appSecret)));
}

std::string restTimestampText(const LocalTime& time) {
  // Large enough for six int fields with their separators, even at extreme values.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  return buffer;
}

namespace {

std::string queryValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // Only these five bytes are escaped: "a+b" becomes "a%2Bb", while a blank passes through
    // unchanged.
    if (std::string_view("%&=#+").find(c) == std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      appendHexText(out, std::string_view(&c, 1), HexCase::upper);
    }
  }
  return out;
}

}  // namespace

std::string buildSignedRestAddress(const RestRequest& request, std::string_view gatewayHost,
                                   const Clock& clock) {
  // Checked before anything else, so an unusable credential set never reads the clock.
  if (request.appKey.empty() || request.appSecret.empty()) return {};

  std::vector<RestParameter> parameters = request.extras;
  parameters.push_back({"app_key", request.appKey});
  parameters.push_back({"format", request.format.empty() ? "xml" : request.format});
  parameters.push_back({"sign_method", request.signMethod.empty() ? "md5" : request.signMethod});
  parameters.push_back({"v", "2.0"});
  parameters.push_back({"method", request.method});
  parameters.push_back({"session", request.session});
  // The only input that changes between calls with the same request, so addresses differ from
  // second to second.
  parameters.push_back({"timestamp", restTimestampText(clock.beijingNow())});
  parameters = sortedRestParameters(std::move(parameters));

  std::string address = serviceOrigin(gatewayHost);
  address += "/router/rest?";
  // Written in sorted order, the same order the signature covers.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) address += '&';
    address += parameters[i].name + '=' + queryValue(parameters[i].value);
  }
  // Appended last; "sign" itself is never part of the signed text.
  address += "&sign=" + restSignature(parameters, request.appSecret);
  return address;
}

std::string buildItemGetAddress(std::string_view itemId, std::string_view appKey,
                                std::string_view appSecret, std::string_view gatewayHost,
                                const Clock& clock) {
  RestRequest request;
  request.appKey = appKey;
  request.appSecret = appSecret;
  request.format = "xml";
  request.signMethod = "md5";
  request.method = "taobao.item.get";
  request.extras = {{"fields", std::string(kItemGetFields)}, {"num_iid", std::string(itemId)}};
  return buildSignedRestAddress(request, gatewayHost, clock);
}

}  // namespace tessaly
