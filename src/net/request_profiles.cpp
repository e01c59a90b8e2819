#include "net/request.h"

// The system's kinds of request, side by side: what each sends and how it
// treats the answer. The time-outs of each are in network_policy.h.

namespace tessaly::net_detail {
namespace {

constexpr const char* kBrowserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kRequestObjectAgent =
    "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
constexpr std::string_view kAcceptAnything =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

constexpr DefaultHeader kPageHeaders[] = {
    {"Accept", kAcceptAnything},
    {"Referer", {}},
    {"Accept-Language", "zh-cn"},
};

// The headers of the system's HTTP request object: the referrer under the
// name "Referrer", and the form Content-Type on every method.
constexpr DefaultHeader kRequestObjectHeaders[] = {
    {"Referrer", {}},
    {"Accept", kAcceptAnything},
    {"Accept-Language", "zh-cn"},
    {"Content-Type", "application/x-www-form-urlencoded"},
};

}  // namespace

const RequestProfile kPageFetch{
    .userAgent = kBrowserAgent,
    .addressReading = AddressReading::hostPortAndPath,
    .refusesLineBreaks = true,
    .getAndPostOnly = true,
    .defaultHeaders = kPageHeaders,
    .formTypeWithBody = true,
    .cookieStore = true,
    .errorStatusFails = false,
    .pipewaitOverTls = false,
};

const RequestProfile kMakerFileFetch{
    .userAgent = kRequestObjectAgent,
    .addressReading = AddressReading::httpUrl,
    .refusesLineBreaks = true,
    .getAndPostOnly = false,
    .defaultHeaders = kRequestObjectHeaders,
    .formTypeWithBody = false,
    .cookieStore = false,
    .errorStatusFails = false,
    .pipewaitOverTls = false,
};

// A 404 page is not a picture. Pictures of one item go out together, so
// over TLS they wait to share one HTTP/2 connection. A line break in a
// picture address is escaped like any other unsafe byte.
const RequestProfile kPictureDownload{
    .userAgent = kBrowserAgent,
    .addressReading = AddressReading::httpUrl,
    .refusesLineBreaks = false,
    .getAndPostOnly = true,
    .defaultHeaders = {},
    .formTypeWithBody = false,
    .cookieStore = false,
    .errorStatusFails = true,
    .pipewaitOverTls = true,
};

}  // namespace tessaly::net_detail
