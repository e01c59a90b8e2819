/*
 * Builds the --version text from the compiled-in version and build type, and from the libcurl and
 * PCRE2 versions reported at run time.
 */
#include "cli/version_text.h"

// PCRE2 needs a code unit width before its header is included; 8 selects the byte API.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <curl/curl.h>
#include <pcre2.h>

namespace tessaly {

std::string versionText(const std::string& programName) {
  char pcre2Version[64] = {};
  pcre2_config(PCRE2_CONFIG_VERSION, pcre2Version);
  return programName + " " TESSALY_VERSION " (" TESSALY_BUILD_TYPE " build)\n" + "libcurl " +
         curl_version_info(CURLVERSION_NOW)->version + "\n" + "PCRE2 " + pcre2Version + "\n" +
         "Qt: not used by this program";
}

}  // namespace tessaly
