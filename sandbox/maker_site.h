#pragma once

#include <string>
#include <vector>

#include "catalogue.h"
#include "sandbox_server.h"

namespace tessaly {

// The maker's server: the credential file (/vantor_api//app3.xml), the news
// page and the help page. Pages are GBK with {{PORT}} for the server to fill.
std::string credentialFile(const std::vector<SandboxCredential>& credentials);
std::string newsPage();
std::string helpPage(const Catalogue& catalogue);

}  // namespace tessaly
