#include "sandbox_server.h"

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "catalogue.h"
#include "connection_socket.h"
#include "extra_items.h"
#include "faults.h"
#include "gateway.h"
#include "guarded_server.h"
#include "item_answer.h"
#include "maker_site.h"
#include "pages.h"
#include "pictures.h"
#include "query_text.h"
#include "request_log.h"
#include "sandbox_text.h"
#include "settings/host_config.h"
#include "shared/pending_file.h"
#include "text/ascii_text.h"
#include "text/code_page.h"
#include "tls_identity.h"

namespace tessaly {
namespace {

// Every request at once of the largest copy run (16 workers, each with 16
// picture transfers and its query) and the window's and tests' own.
constexpr std::size_t kMostServingThreads = 16 * (16 + 1) + 32;
// Pages are built in GBK, so they are labelled with that charset.
const char* const kHtml = "text/html;charset=GBK";

// A picture served by its path; missing keeps an entry that still answers 404.
struct ServedPicture {
  std::string bytes;
  std::string contentType;
  bool missing = false;
};

// Drops what follows the last colon and lowercases, so "Shop3.Localhost:8080" gives
// "shop3.localhost".
std::string hostOnly(const std::string& hostHeader) {
  const auto colon = hostHeader.rfind(':');
  return lowerAscii(colon == std::string::npos ? hostHeader : hostHeader.substr(0, colon));
}

// The whole value must parse as an int: "", "12x" or an out-of-range number give fallback, while
// "-2" parses.
int intParameter(const httplib::Request& request, const char* name, int fallback) {
  const std::string text = request.get_param_value(name);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() ? value : fallback;
}

// Answers 404 with a GBK page in the HTML content type.
void notFound(httplib::Response& response) {
  response.status = 404;
  response.set_content(utf8ToGbk("<html><body>您访问的页面不存在。</body></html>\n"), kHtml);
}

// The names a TLS sandbox's certificate holds: every host it answers. A
// wildcard "*.localhost" would not do: clients take no wildcard that
// covers a whole top-level name.
std::vector<std::string> sandboxHostNames(const Catalogue& catalogue) {
  std::vector<std::string> names{"localhost",      "gw.localhost",     "maker.localhost",
                                 "item.localhost", "detail.localhost", "img.localhost"};
  // Shop hosts come from the catalogue, which already holds any bulk shop added in the State
  // constructor.
  for (const CatalogueShop& shop : catalogue.shops)
    names.push_back("shop" + std::to_string(shop.number) + ".localhost");
  return names;
}

}  // namespace

struct SandboxServer::State {
  // Members initialise in declaration order, not list order: options is declared first, so server
  // and latencyMs can read it here; declaring it below them would read it before it is set.
  explicit State(SandboxOptions o)
      : options(std::move(o)),
        server(options.limits, kMostServingThreads),
        latencyMs(options.latencyMs),
        catalogue(buildDemoCatalogue()),
        gateway(demoCredentials()),
        log(kRecordedRequests, kRecordedRequestBytes) {
    // The bulk shop joins the catalogue before prepare takes item pointers or start builds the TLS
    // host names.
    if (options.bulkShopItems > 0) addBulkShop(catalogue, options.bulkShopItems);
  }

  SandboxOptions options;
  // Null unless options.tls is set; writeHome and authorityPem test it.
  std::shared_ptr<const TlsIdentity> tls;
  GuardedServer server;
  std::thread thread;
  // Atomic because setLatencyMs can run while serving threads read it.
  std::atomic<int> latencyMs;
  // Handed to answerFault, and set by stop before the server stops.
  std::atomic<bool> stopping{false};
  // Filled by the socket-options callback during binding, then used by start to widen the accept
  // queue.
  SocketHandle listening = 0;
  // 0 before start, -1 after a failed bind, the bound port after success; start refuses any
  // nonzero value.
  int port = 0;
  // Decimal port put into {{PORT}} and host names; empty until start binds.
  std::string portText;
  std::string errorText;
  Catalogue catalogue;
  ExtraItems extra;
  Gateway gateway;
  RequestLog log;
  // Keyed by the request path on the picture host.
  std::map<std::string, ServedPicture> pictures;
  // Points into catalogue.items and extra.items, so those items must stay where they are after
  // prepare.
  std::map<std::string, const CatalogueItem*> itemsById;
  // Guards pageFaults and failedOnce, which setResultPageFault and serving threads both touch.
  std::mutex faultMutex;
  std::map<std::pair<int, int>, ResultPageFault> pageFaults;  // by shop and page
  // Shop and page pairs whose failOnce fault has already answered 500.
  std::set<std::pair<int, int>> failedOnce;

  // The fault page `page` of `shop` answers with now; a FailOnce turns into
  // no fault once it has failed.
  std::optional<ResultPageFault> pageFault(int shop, int page);

  // Replaces every {{PORT}} with the bound port, which holds only once start has set portText.
  std::string withPort(std::string text) const {
    return replaceAll(std::move(text), "{{PORT}}", portText);
  }
  void prepare();
  void route();
  void answer(const httplib::Request& request, httplib::Response& response);
  void record(const httplib::Request& request);
  void answerGateway(const httplib::Request& request, httplib::Response& response);
  void answerMaker(const httplib::Request& request, httplib::Response& response);
  void answerItem(const httplib::Request& request, httplib::Response& response, bool mallHost);
  void answerShop(const CatalogueShop& shop, const httplib::Request& request,
                  httplib::Response& response);
  void answerPicture(const httplib::Request& request, httplib::Response& response);
  void answerIndex(httplib::Response& response);
};

// Needs portText, which is why start calls it after binding. For the same id later sources replace
// earlier ones: catalogue answers, then oddAnswers, then extra answers; extra items likewise
// replace catalogue items in itemsById.
void SandboxServer::State::prepare() {
  std::map<std::string, std::string> answers;
  for (const CatalogueItem& item : catalogue.items) {
    // Item answers are built in GBK, given the port, then converted to UTF-8 for the gateway's
    // UTF-8 XML.
    answers[item.numIid] = gbkToUtf8(withPort(itemAnswerXml(item)));
    itemsById[item.numIid] = &item;
  }
  for (const auto& [id, bytes] : oddAnswers()) answers[id] = bytes;
  for (const auto& [id, bytes] : extra.answers) answers[id] = withPort(bytes);
  for (const CatalogueItem& item : extra.items) itemsById[item.numIid] = &item;
  gateway.setAnswers(std::move(answers));
  // A missing picture gets empty bytes and the missing flag, so it answers 404 though listed.
  for (const CataloguePicture& picture : catalogue.pictures) {
    pictures[picture.path] = {pictureBytes(picture.kind, picture.seed),
                              pictureContentType(picture.kind),
                              picture.kind == CataloguePicture::Kind::missing};
  }
  // Extra pictures are served as application/octet-stream and replace catalogue pictures on the
  // same path.
  for (const auto& [path, bytes] : extra.pictures)
    pictures[path] = {bytes, "application/octet-stream", false};
}

// Every method and path reaches answer; routing by host and path happens there, not in the
// library.
void SandboxServer::State::route() {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    answer(request, response);
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.Patch(".*", handler);
  server.Options(".*", handler);
  server.set_tcp_nodelay(true);  // headers and body go out in separate writes
  // The library calls this for the socket it is about to listen on; start reads listening
  // afterwards.
  server.set_socket_options([this](socket_t socket) {
    listenAlone(static_cast<SocketHandle>(socket));
    listening = static_cast<SocketHandle>(socket);
  });
}

// Runs before any dispatch, so faults, echoes and 404s are logged too. Only the first
// kRecordedBodyBytes of the body are kept, bodySize keeps the full length, and headers that
// isLibraryHeader names are left out.
void SandboxServer::State::record(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.host = request.get_header_value("Host");
  // A request counts as TLS when it carries kTlsMarkHeader.
  recorded.tls = request.has_header(kTlsMarkHeader);
  recorded.path = request.path;
  recorded.target = request.target;
  recorded.query = parseQuery(queryOfTarget(request.target));
  for (const auto& [name, value] : request.headers)
    if (!isLibraryHeader(name)) recorded.headers.emplace_back(name, value);
  recorded.body = request.body.substr(0, kRecordedBodyBytes);
  recorded.bodySize = request.body.size();
  recorded.time = std::chrono::system_clock::now();
  log.add(std::move(recorded));
}

void SandboxServer::State::answer(const httplib::Request& request, httplib::Response& response) {
  record(request);
  // The delay holds this serving thread for each request, after recording.
  if (const int latency = latencyMs.load(); latency > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(latency));
  // /fault/ and /echo are checked before the host, so they work on every host; a /fault/ path that
  // answerFault does not take gets 404.
  if (request.path.rfind("/fault/", 0) == 0) {
    if (!answerFault(request, response, stopping)) {
      response.status = 404;
      response.set_content("no such fault\n", "text/plain");
    }
    return;
  }
  if (request.path == "/echo") {
    answerEcho(request, response);
    return;
  }
  const std::string host = hostOnly(request.get_header_value("Host"));
  if (host == "gw.localhost") return answerGateway(request, response);
  if (host == "maker.localhost") return answerMaker(request, response);
  if (host == "item.localhost") return answerItem(request, response, false);
  if (host == "detail.localhost") return answerItem(request, response, true);
  if (host == "img.localhost") return answerPicture(request, response);
  // A shop host is "shop", at least one character, then ".localhost", hence size > 14.
  // "shop12.localhost" gives shop 12, and non-digits or an unknown number give 404, while
  // "shop.localhost" fails the size test and gets the index.
  if (host.rfind("shop", 0) == 0 && host.size() > 14 &&
      host.compare(host.size() - 10, 10, ".localhost") == 0) {
    int number = 0;
    const auto [end, error] =
        std::from_chars(host.data() + 4, host.data() + host.size() - 10, number);
    const CatalogueShop* shop = catalogue.findShop(number);
    if (error == std::errc{} && end == host.data() + host.size() - 10 && shop)
      return answerShop(*shop, request, response);
    return notFound(response);
  }
  answerIndex(response);
}

// Only /router/rest is served. Query parameters come first and parameters from a urlencoded POST
// body follow, so a name sent both ways appears twice, the query's first.
void SandboxServer::State::answerGateway(const httplib::Request& request,
                                         httplib::Response& response) {
  if (request.path != "/router/rest") return notFound(response);
  QueryParameters parameters = parseQuery(queryOfTarget(request.target));
  if (request.method == "POST" &&
      request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
    const QueryParameters form = parseQuery(request.body);
    parameters.insert(parameters.end(), form.begin(), form.end());
  }
  response.set_content(gateway.answer(parameters), "text/xml;charset=UTF-8");
}

// Paths must match exactly, the double slash included.
void SandboxServer::State::answerMaker(const httplib::Request& request,
                                       httplib::Response& response) {
  if (request.path == "/vantor_api//app3.xml")
    response.set_content(credentialFile(gateway.credentials()), "text/xml");
  else if (request.path == "/news.html")
    response.set_content(newsPage(), kHtml);
  else if (request.path == "/vantorhelp.html")
    response.set_content(withPort(helpPage(catalogue)), kHtml);
  else
    notFound(response);
}

// The id is looked up before the path is checked, and either failing gives 404.
void SandboxServer::State::answerItem(const httplib::Request& request, httplib::Response& response,
                                      bool mallHost) {
  const auto found = itemsById.find(request.get_param_value("id"));
  if (request.path != "/item.htm" || found == itemsById.end()) return notFound(response);
  const CatalogueItem& item = *found->second;
  if (item.mall && !mallHost) {  // the marketplace sends mall items to the mall's host
    // The redirect keeps the id and writes the bound port directly rather than {{PORT}}.
    response.set_redirect("http://detail.localhost:" + portText + "/item.htm?id=" + item.numIid);
    return;
  }
  response.set_content(withPort(itemPage(item, mallHost)), kHtml);
}

// Category 0 means all of the shop's items; it comes from /category-N.htm, or from scid and then
// catId on /search.htm. The keyword, taken from keyword and then q, must appear in the title as a
// byte substring.
void SandboxServer::State::answerShop(const CatalogueShop& shop, const httplib::Request& request,
                                      httplib::Response& response) {
  const std::string& path = request.path;
  if (path == "/" || path == "/index.htm")
    return response.set_content(withPort(shopHomePage(shop)), kHtml);
  int category = 0;
  // "/category-" and ".htm" take 14 characters, so size > 14 leaves at least one for the number:
  // "/category-7.htm" gives 7.
  if (path.rfind("/category-", 0) == 0 && path.size() > 14 &&
      path.compare(path.size() - 4, 4, ".htm") == 0) {
    const auto [end, error] =
        std::from_chars(path.data() + 10, path.data() + path.size() - 4, category);
    if (error != std::errc{} || end != path.data() + path.size() - 4) return notFound(response);
  } else if (path == "/search.htm") {
    category = intParameter(request, "scid", 0);
    if (category == 0) category = intParameter(request, "catId", 0);
    // A scid or catId that is present but zero or not a number gives -1, so a category filter
    // stays on instead of listing every item.
    if (category == 0 && (request.has_param("scid") || request.has_param("catId"))) category = -1;
  } else {
    return notFound(response);
  }
  std::string keyword = request.get_param_value("keyword");
  if (keyword.empty()) keyword = request.get_param_value("q");
  std::vector<const CatalogueItem*> matches;
  for (const CatalogueItem* item : catalogue.itemsOfShop(shop.number)) {
    if (category != 0 && item->category != category) continue;
    if (!keyword.empty() && item->title.find(keyword) == std::string::npos) continue;
    matches.push_back(item);
  }
  // Missing, unparsable and non-positive page numbers become 1.
  int page = std::max(1, intParameter(request, "pageNum", 1));
  // The fault is looked up by the requested page, before repeatPrevious lowers it.
  const std::optional<ResultPageFault> fault = pageFault(shop.number, page);
  if (fault == ResultPageFault::failAlways || fault == ResultPageFault::failOnce) {
    response.status = 500;
    return response.set_content("status 500 from the sandbox\n", "text/plain");
  }
  if (fault == ResultPageFault::noKnownLayout)
    return response.set_content(maintenancePage(), kHtml);
  // repeatPrevious serves the content of page - 1, so page 3 shows page 2 again; page 1 stays 1.
  if (fault == ResultPageFault::repeatPrevious) page = std::max(1, page - 1);
  response.set_content(
      withPort(resultPage(shop, matches, page, fault == ResultPageFault::barredNames)), kHtml);
}

// failOnce fires once per setting: the first lookup records the pair in failedOnce and returns the
// fault, and later ones return none until setResultPageFault or clearResultPageFaults clears that
// record.
std::optional<ResultPageFault> SandboxServer::State::pageFault(int shop, int page) {
  std::lock_guard lock(faultMutex);
  const auto found = pageFaults.find({shop, page});
  if (found == pageFaults.end()) return std::nullopt;
  if (found->second == ResultPageFault::failOnce && !failedOnce.insert(found->first).second)
    return std::nullopt;
  return found->second;
}

void SandboxServer::State::answerPicture(const httplib::Request& request,
                                         httplib::Response& response) {
  // An address still holding "amp;" was not cleaned the way the copy engine must clean it.
  const auto found = pictures.find(request.path);
  if (request.target.find("amp;") != std::string::npos || found == pictures.end() ||
      found->second.missing) {
    response.status = 404;
    response.set_content("no such picture\n", "text/plain");
    return;
  }
  response.set_content(found->second.bytes, found->second.contentType);
}

// Plain text naming the bound port and every host, each catalogue shop included.
void SandboxServer::State::answerIndex(httplib::Response& response) {
  std::string text = "tessaly-sandbox on 127.0.0.1:" + portText + "\n";
  for (const char* name : {"gw", "maker", "item", "detail", "img"})
    text += std::string(name) + ".localhost:" + portText + "\n";
  for (const CatalogueShop& shop : catalogue.shops)
    text += "shop" + std::to_string(shop.number) + ".localhost:" + portText + "\n";
  text += "/fault/... and /echo on every host\n";
  response.set_content(text, "text/plain");
}

// Building the catalogue and the gateway opens no socket; start does that.
SandboxServer::SandboxServer(SandboxOptions options)
    : m_state(std::make_unique<State>(std::move(options))) {}

// Stopping here ends the serving thread before State is destroyed, since that thread refers to it.
SandboxServer::~SandboxServer() { stop(); }

bool sandboxServesTls() { return TlsIdentity::available(); }

// Each step needs the one before it: extra items load before prepare, the TLS identity names every
// catalogue host, binding sets port and listening, and portText must exist before prepare fills
// {{PORT}}. A failed bind leaves port at -1, so start cannot be retried.
bool SandboxServer::start() {
  State& s = *m_state;
  if (s.port != 0) {
    // After a failed earlier start (port -1) this returns false and keeps that start's error text.
    if (s.port > 0) s.errorText = "a sandbox starts only once";
    return false;
  }
  if (!s.options.extraItems.empty() && !loadExtraItems(s.options.extraItems, s.extra, s.errorText))
    return false;
  if (s.options.tls) {
    s.tls = TlsIdentity::make(sandboxHostNames(s.catalogue), s.errorText);
    if (!s.tls) return false;
    s.server.serveTls(s.tls);
  }
  s.route();
  // Port 0 asks for any free port; a fixed port that cannot be bound gives -1.
  if (s.options.port == 0) {
    s.port = s.server.bind_to_any_port("127.0.0.1");
  } else {
    s.port = s.server.bind_to_port("127.0.0.1", s.options.port) ? s.options.port : -1;
  }
  if (s.port <= 0) {
    s.errorText = "cannot listen on 127.0.0.1:" + std::to_string(s.options.port);
    return false;
  }
  widenAcceptQueue(s.listening);
  s.portText = std::to_string(s.port);
  s.prepare();
  s.stopping = false;
  // The thread holds State by reference, and stop joins it; start then polls every millisecond
  // until the server runs, so callers can connect as soon as it returns.
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// Does nothing unless a serving thread can be joined. stopping is set first so answerFault sees
// it, then the library stops accepting, the thread is joined and the remaining connections are
// closed.
void SandboxServer::stop() {
  State& s = *m_state;
  if (!s.thread.joinable()) return;
  s.stopping = true;
  s.server.stop();
  s.thread.join();
  s.server.closeConnections();
}

// 0 before start and after a failed bind; after stop, still the last bound port.
std::uint16_t SandboxServer::port() const {
  return static_cast<std::uint16_t>(m_state->port > 0 ? m_state->port : 0);
}

std::string SandboxServer::errorText() const { return m_state->errorText; }

// Host and port without a scheme: "gw" gives "gw.localhost:8080" when bound to 8080.
std::string SandboxServer::hostName(const std::string& name) const {
  return name + ".localhost:" + m_state->portText;
}

// Writes the host configuration that points the program at this sandbox. Under TLS only the
// gateway and maker become https, and the authority PEM is written next to the hosts file first;
// if the folder cannot be created or that file written, this returns false without saving.
bool SandboxServer::writeHome(const std::filesystem::path& dir) const {
  HostConfig hosts;
  hosts.gateway = hostName("gw");
  hosts.maker = hostName("maker");
  hosts.item = hostName("item");
  hosts.mall = hostName("detail");
  hosts.exampleShop = hostName("shop1");
  if (m_state->tls) {
    // Item, mall and shop hosts go into addresses the program writes with
    // "http://" before them; they stay plain.
    hosts.gateway = "https://" + hosts.gateway;
    hosts.maker = "https://" + hosts.maker;
    hosts.authorityFile = kSandboxAuthorityFile;
    std::error_code error;
    std::filesystem::create_directories(hostsFilePath(dir).parent_path(), error);
    if (error || !writeWholeFile(hostsFilePath(dir).parent_path() / kSandboxAuthorityFile,
                                 m_state->tls->authorityPem()))
      return false;
  }
  // The example buttons' item and category: shop 1's first of each.
  const Catalogue& served = catalogue();
  // The example item is shop 1's first item, on the detail host when it is a mall item; it stays
  // unset when shop 1 has no items.
  const std::vector<const CatalogueItem*> items = served.itemsOfShop(1);
  if (!items.empty()) {
    const CatalogueItem& item = *items.front();
    hosts.exampleItem =
        "http://" + hostName(item.mall ? "detail" : "item") + "/item.htm?id=" + item.numIid;
  }
  const CatalogueShop* shop = served.findShop(1);
  // The example list is a hotsell search of shop 1's first category; it stays unset without shop 1
  // or without categories.
  if (shop && !shop->categories.empty()) {
    hosts.exampleList = "http://" + hosts.exampleShop +
                        "/search.htm?search=y&scid=" + std::to_string(shop->categories.front().id) +
                        "&orderType=hotsell";
  }
  return saveHostConfig(dir, hosts);
}

// Empty without TLS.
std::string SandboxServer::authorityPem() const {
  return m_state->tls ? m_state->tls->authorityPem() : std::string();
}

// Applies to requests answered after the change; zero or negative means no delay.
void SandboxServer::setLatencyMs(int ms) { m_state->latencyMs = ms; }

// Replaces any fault on that page and forgets an earlier failOnce, so that page fails once again.
void SandboxServer::setResultPageFault(int shop, int page, ResultPageFault fault) {
  std::lock_guard lock(m_state->faultMutex);
  m_state->pageFaults[{shop, page}] = fault;
  m_state->failedOnce.erase({shop, page});
}

// Removes every page fault and every failOnce record.
void SandboxServer::clearResultPageFaults() {
  std::lock_guard lock(m_state->faultMutex);
  m_state->pageFaults.clear();
  m_state->failedOnce.clear();
}

// Passed straight to the gateway.
void SandboxServer::setQuota(const std::string& appKey, int callsPerSecond) {
  m_state->gateway.setQuota(appKey, callsPerSecond);
}

std::vector<SandboxCredential> SandboxServer::credentials() const {
  return m_state->gateway.credentials();
}

// Includes the bulk shop when the options asked for one.
const Catalogue& SandboxServer::catalogue() const { return m_state->catalogue; }

// A copy of the log, oldest first.
std::vector<RecordedRequest> SandboxServer::requests() const { return m_state->log.snapshot(); }

void SandboxServer::clearRequests() { m_state->log.clear(); }

}  // namespace tessaly
