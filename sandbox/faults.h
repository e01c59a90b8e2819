#pragma once

#include <httplib.h>

#include <atomic>

namespace tessaly {

// Fault endpoints, on every host under /fault/:
//   /fault/hang                      never answers (until the client leaves or the sandbox stops)
//   /fault/drip?bytes=N&ms=M         N bytes (50), one every M ms (100)
//   /fault/drip/gif?bytes=N&ms=M     the same, the first six bytes "GIF89a": a picture
//   /fault/reset?bytes=N             declares N bytes (100000), sends half, then aborts the
//                                    connection
//   /fault/close                     closes the connection without answering
//   /fault/status/NNN                status NNN with a short text body
//   /fault/redirect-loop             302 to itself with a growing counter, forever
//   /fault/redirect/N                N redirects, then 200 "redirected"
//   /fault/huge?mib=N                a body of N MiB (80); 0 an empty body, above 2^20 status 400
//   /fault/slow?ms=N                 answers "slow answer" after N ms (1000)
//   /fault/empty                     200 with an empty body
// false when the path names no fault.
bool answerFault(const httplib::Request& request, httplib::Response& response,
                 const std::atomic<bool>& stopping);

// /echo for every method: the request line, the headers and the body as the
// body of the answer; each `cookie` parameter without a line break becomes a
// Set-Cookie line and `status` sets the status.
void answerEcho(const httplib::Request& request, httplib::Response& response);

// The header the sandbox's server adds to every request that came over
// TLS, beside the library's own REMOTE_ADDR and the like.
inline constexpr const char* kTlsMarkHeader = "TESSALY_TLS";

// The headers the HTTP library (or the sandbox's server, kTlsMarkHeader)
// adds to a received request on its own.
bool isLibraryHeader(const std::string& name);

}  // namespace tessaly
