/*
 * Runs single HTTP transfers through libcurl on the calling thread, with its own clocks for the
 * deadline, idle and low-speed limits. The constructor sets the fixed options. The body, header
 * and progress callbacks feed the byte counts and activity times that limitPassed reads. perform
 * drives the thread's multi handle in a loop of perform, limit check and poll until finished turns
 * libcurl's code into a result. Cookies, when asked for, live in one share handle for the whole
 * process, and idle connections live in a multi handle per thread.
 */
#include "net/curl_transfer.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "net/tls_trust.h"
#include "text/ascii_text.h"
#include "text/per_thread.h"

namespace tessaly::net_detail {
namespace {

void initialiseCurl() {
  // A function-local static runs the global init once, even when threads race to it; a failed init
  // is not reported.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

// The process-wide cookie store: one share handle whose cookie data every
// transfer that keeps cookies attaches to. It lives until the process ends.
class CookieStore {
 public:
  CookieStore() : m_share(curl_share_init()) {
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CookieStore::lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CookieStore::unlock);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    // Only cookie data is shared; libcurl calls lock and unlock with the kind of data, and each
    // kind has its own mutex.
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  CURLSH* share() const { return m_share; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // at() checks the kind against the array's CURL_LOCK_DATA_LAST entries.
    static_cast<CookieStore*>(self)->m_locks.at(static_cast<size_t>(data)).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieStore*>(self)->m_locks.at(static_cast<size_t>(data)).unlock();
  }

  CURLSH* m_share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

CookieStore& cookieStore() {
  // Never destroyed: transfers of threads that end after main may still use it.
  static CookieStore* store = new CookieStore();
  return *store;
}

// One multi handle per thread keeps that thread's idle connections for reuse.
struct ThreadMulti {
  ThreadMulti() : multi(curl_multi_init()) {}
  ~ThreadMulti() { curl_multi_cleanup(multi); }
  ThreadMulti(const ThreadMulti&) = delete;
  ThreadMulti& operator=(const ThreadMulti&) = delete;
  CURLM* multi;
};

CURLM* threadMulti() {
  // The holder is never freed, like the cookie store.
  static PerThread<ThreadMulti>* holders = new PerThread<ThreadMulti>();
  return holders->get().multi;
}

// The longest single wait inside a transfer; a stop request wakes the wait
// at once, so this only bounds how stale the clock checks can get.
constexpr std::chrono::milliseconds kLongestWait{250};

bool isUnsafeInRequestLine(unsigned char c) {
  // Every byte up to the space and from DEL on counts as unsafe, including all bytes of multi-byte
  // text.
  if (c <= 0x20 || c >= 0x7F) return true;
  return std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

// The kind of failure of a transfer libcurl ended with `code`.
FailureKind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::nameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return FailureKind::connectionRefused;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timedOut;
    // An error status where only a success counts (pictures).
    case CURLE_HTTP_RETURNED_ERROR:
      return FailureKind::httpStatus;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
      return FailureKind::tls;
    // The server took the request and then went away: nothing came, or
    // less than it announced, or the socket broke under the transfer.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return FailureKind::connectionLost;
    // Every code not listed, such as a too-many-redirects end, is reported as other.
    default:
      return FailureKind::other;
  }
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

CurlTransfer::CurlTransfer(const std::string& url, const char* userAgent,
                           const TransferLimits& limits)
    : m_limits(limits) {
  initialiseCurl();
  m_easy = curl_easy_init();
  curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(m_easy, CURLOPT_USERAGENT, userAgent);
  curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
  // An abandoned transfer does not wait for a name lookup that hangs; the
  // lookup thread ends on its own when the resolver gives up.
  curl_easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(m_easy, CURLOPT_PATH_AS_IS, 1L);
  // An explicit empty proxy: proxy variables of the environment never apply.
  curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
  applyTlsTrust(m_easy);
  // This lets libcurl refuse a body whose announced size is too large; onBody also counts the
  // bytes that actually arrive, for answers that announce no size.
  curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
  curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
  // With a zero or negative limit, libcurl's own connect time-out applies.
  if (m_limits.connect.count() > 0)
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_limits.connect.count()));
}

CurlTransfer::~CurlTransfer() {
  curl_easy_cleanup(m_easy);
  // The header list is freed only after the easy handle, which still points at it.
  curl_slist_free_all(m_headers);
}

void CurlTransfer::addHeader(const std::string& line) {
  m_headers = curl_slist_append(m_headers, line.c_str());
}

void CurlTransfer::useCookieStore() {
  curl_easy_setopt(m_easy, CURLOPT_SHARE, cookieStore().share());
  // An empty cookie file name turns the cookie engine on without reading any file.
  curl_easy_setopt(m_easy, CURLOPT_COOKIEFILE, "");
}

NetResult CurlTransfer::perform(std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  // Checked before the handle is added, so a stopped request sends nothing.
  if (stop.stop_requested()) return Failure{FailureKind::stopped, {}, "stopped before sending"};

  CURLM* multi = threadMulti();
  // begin hands the header list to libcurl and starts the clocks, so every addHeader call must
  // come before perform.
  begin();
  if (curl_multi_add_handle(multi, m_easy) != CURLM_OK)
    return Failure{FailureKind::other, {}, "the transfer could not be started"};
  // The callback wakes curl_multi_poll at once; it is removed when perform returns.
  std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });

  std::optional<NetResult> result;
  while (!result) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = Failure{FailureKind::other, {}, "the transfer broke down"};
    } else if (running == 0) {
      int left = 0;
      // When no done message for this handle is found, the transfer counts as a failed receive.
      CURLcode code = CURLE_RECV_ERROR;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy)
          code = message->data.result;
      }
      result = finished(code);
    } else if (stop.stop_requested()) {
      result = Failure{FailureKind::stopped, {}, "stopped"};
    } else {
      // Each poll waits at most 250 ms, less when a limit runs out sooner.
      auto wait = kLongestWait;
      if (std::optional<Failure> over = limitPassed(Clock::now(), wait)) {
        result = std::move(*over);
      } else {
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
      }
    }
  }
  // The status is read before the handle leaves the multi handle.
  const long answerStatus = status();
  // Removing an unfinished transfer closes its connection, so an abandoned
  // request keeps no socket.
  curl_multi_remove_handle(multi, m_easy);
  return withStatus(std::move(*result), answerStatus);
}

void CurlTransfer::begin() {
  curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
  m_start = std::chrono::steady_clock::now();
  m_lastActivity = m_start;
}

std::optional<Failure> CurlTransfer::limitPassed(TimePoint now, std::chrono::milliseconds& wait) {
  using std::chrono::ceil;
  using std::chrono::milliseconds;
  auto lookAgainAt = [&](TimePoint moment) {
    // Rounded up, so the poll does not wake just before the moment and then poll again for zero
    // time.
    wait = std::min(wait, ceil<milliseconds>(moment - now));
  };
  if (m_limits.deadline.count() > 0) {
    // The deadline counts from begin(), over the whole exchange.
    if (now >= m_start + m_limits.deadline)
      return Failure{
          FailureKind::timedOut,
          {},
          "no complete answer within " + std::to_string(m_limits.deadline.count()) + " ms"};
    lookAgainAt(m_start + m_limits.deadline);
  }
  if (m_limits.idle.count() > 0) {
    if (now >= m_lastActivity + m_limits.idle)
      return Failure{FailureKind::timedOut,
                     {},
                     "nothing arrived for " + std::to_string(m_limits.idle.count()) + " ms"};
    lookAgainAt(m_lastActivity + m_limits.idle);
  }
  if (m_limits.lowSpeedWindow.count() > 0 && m_windowStart) {
    const TimePoint windowEnd = *m_windowStart + m_limits.lowSpeedWindow;
    if (now >= windowEnd) {
      const auto window = m_limits.lowSpeedWindow.count();
      // For example, 1000 bytes per second over a 5000 ms window needs 5000 bytes; when enough
      // arrived, a new window starts now with the current count.
      const std::size_t wanted =
          m_limits.lowSpeedBytesPerSecond * static_cast<std::size_t>(window) / 1000;
      if (m_received - m_receivedAtWindowStart < wanted)
        return Failure{FailureKind::tooSlow,
                       {},
                       "slower than " + std::to_string(m_limits.lowSpeedBytesPerSecond) +
                           " bytes/s for " + std::to_string(window) + " ms"};
      m_windowStart = now;
      m_receivedAtWindowStart = m_received;
    }
    lookAgainAt(*m_windowStart + m_limits.lowSpeedWindow);
  }
  return std::nullopt;
}

NetResult CurlTransfer::finished(CURLcode code) {
  // With a sink set, m_body stays empty and the answer carries no body.
  if (code == CURLE_OK) return NetAnswer{std::move(m_body)};
  // A sink refusal is checked first, since onBody returning 0 also makes libcurl end with a write
  // error.
  if (m_sinkRefused) return Failure{FailureKind::other, {}, "the body could not be stored"};
  if (m_overCap || code == CURLE_FILESIZE_EXCEEDED) {
    return Failure{FailureKind::tooLarge,
                   {},
                   "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"};
  }
  // libcurl's error buffer is used when it holds text, as it is usually more precise than the
  // code's general message.
  Failure failure{kindOf(code), {}, m_error[0] != '\0' ? m_error : curl_easy_strerror(code)};
  const bool certificateRefused = code == CURLE_PEER_FAILED_VERIFICATION ||
                                  code == CURLE_SSL_CACERT_BADFILE ||
                                  code == CURLE_SSL_ISSUER_ERROR;
  if (certificateRefused)
    failure.detail = "the server's certificate is not trusted (" + failure.detail + ")";
  return failure;
}

long CurlTransfer::status() const {
  long status = 0;
  curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

void CurlTransfer::received(std::size_t bytes) {
  const TimePoint now = std::chrono::steady_clock::now();
  if (!m_windowStart) m_windowStart = now;
  m_received += bytes;
  m_lastActivity = now;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  // The cap is checked before anything is stored, and bytes passed to a sink count toward it too.
  if (transfer->m_bodyBytes + bytes > kMaxBodyBytes) {
    transfer->m_overCap = true;
    return 0;  // fails the transfer
  }
  transfer->m_bodyBytes += bytes;
  if (transfer->m_sink == nullptr) {
    transfer->m_body.append(data, bytes);
  } else if (!transfer->m_sink->take(std::string_view(data, bytes))) {
    transfer->m_sinkRefused = true;
    return 0;
  }
  transfer->received(bytes);
  return bytes;
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // Each answer of a redirect chain starts with its status line; keep the last.
  if (line.starts_with("HTTP/")) transfer->m_headerText.clear();
  transfer->m_headerText.append(line);
  // Header bytes count as activity and toward the low-speed window, like body bytes.
  transfer->received(bytes);
  return bytes;
}

int CurlTransfer::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  // Only a change in uploaded bytes counts as activity here; answer bytes are counted by
  // received().
  if (uploaded != transfer->m_uploaded) {
    transfer->m_uploaded = uploaded;
    transfer->m_lastActivity = std::chrono::steady_clock::now();
  }
  return 0;
}

std::string escapeForRequestLine(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (char c : address) {
    // Each unsafe byte becomes "%" and two hex digits, so a space becomes "%20".
    if (isUnsafeInRequestLine(static_cast<unsigned char>(c))) {
      out += '%';
      appendHexText(out, std::string_view(&c, 1), HexCase::upper);
    } else {
      out += c;
    }
  }
  return out;
}

bool isBlank(std::string_view text) {
  // An empty text counts as blank.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

void mergeSetCookies(std::string_view headerText, std::string& merged) {
  constexpr std::string_view kMarker = "Set-Cookie:";
  size_t lineStart = 0;
  while (lineStart < headerText.size()) {
    size_t lineEnd = headerText.find("\r\n", lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = headerText.size();
    const std::string_view line = headerText.substr(lineStart, lineEnd - lineStart);
    // The next line starts past "\r\n"; a last line without one ends the loop.
    lineStart = lineEnd + 2;

    // The marker may stand anywhere in the line: "Set-Cookie: a=1; Path=/" gives the pair "a=1".
    const size_t marker = line.find(kMarker);
    const size_t equals = line.find('=');
    if (marker == std::string_view::npos || equals == std::string_view::npos) continue;
    const size_t valueEnd = line.find(';', equals + 1);
    // "Set-Cookie: a=; Path=/" is skipped, since its ";" follows the "=" at once, as is a line
    // without any ";".
    if (valueEnd == std::string_view::npos || valueEnd == equals + 1) continue;
    const size_t pairStart = marker + kMarker.size();
    const size_t pairEnd = line.find(';', pairStart);
    if (pairEnd == std::string_view::npos) continue;
    const std::string_view pair = trimBlanks(line.substr(pairStart, pairEnd - pairStart));
    if (pair.empty()) continue;
    if (!merged.empty()) merged += "; ";
    merged += pair;
  }
}

}  // namespace tessaly::net_detail
