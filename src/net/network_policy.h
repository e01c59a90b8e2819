#pragma once

#include <chrono>
#include <cstddef>

// Every time-out, size cap, retry count and rotation rule of the network
// layer and of the gateway queries, in one place. The transfers and the item
// query read their limits from here; to change a policy, change it here and
// pin the new behaviour with a test (see docs/changing-network-policy.md).

namespace tessaly {

// The bounds one transfer runs under. Each is checked while the transfer
// runs and ends it with a failure naming the bound; zero means no bound.
struct TransferLimits {
  // Opening the connection (name lookup included).
  std::chrono::milliseconds connect{0};
  // Nothing moves in either direction for this long.
  std::chrono::milliseconds idle{0};
  // The whole transfer, from the start to the last byte of the answer.
  std::chrono::milliseconds deadline{0};
  // Once the answer has begun, every window of lowSpeedWindow must bring at
  // least lowSpeedBytesPerSecond on average; a host that sends one byte a
  // second would otherwise keep a worker forever, as each byte restarts the
  // idle clock.
  std::size_t lowSpeedBytesPerSecond = 0;
  std::chrono::milliseconds lowSpeedWindow{0};
};

// The largest body one transfer holds in memory. An answer that grows beyond
// it is abandoned and counts as a failure, so a broken or hostile server
// cannot exhaust memory.
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;

// Redirects followed by one request before it fails.
inline constexpr long kMaxRedirects = 10;

// The low-speed rule of every transfer: under 1 KB/s for 30 s ends it.
inline constexpr std::size_t kLowSpeedBytesPerSecond = 1024;
inline constexpr std::chrono::milliseconds kLowSpeedWindow = std::chrono::seconds(30);

// fetch() (item queries and marketplace pages): how long the caller waits
// for the whole answer when RequestOptions::timeout is zero.
inline constexpr std::chrono::milliseconds kDefaultFetchTimeout = std::chrono::seconds(90);

// comHttpFetch() (the credential file at start-up): each phase (resolving,
// connecting, sending, waiting for data) may take this long when
// ComHttpOptions::timeout is zero. The whole exchange may take the four
// phases together, so a server that drips its answer cannot hold start-up.
inline constexpr std::chrono::milliseconds kDefaultComHttpTimeout = std::chrono::seconds(15);
inline constexpr int kComHttpPhases = 4;

// download() (pictures): a picture may be large and the line slow, so the
// deadline is generous; a connection that does not open, a transfer that
// stalls or one that crawls ends sooner.
inline constexpr TransferLimits kPictureTransferLimits{
    .connect = std::chrono::seconds(30),
    .idle = std::chrono::seconds(60),
    .deadline = std::chrono::minutes(5),
    .lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond,
    .lowSpeedWindow = kLowSpeedWindow,
};

// Picture transfers one worker runs at a time: enough for the ten or so
// pictures of a usual item to go out in one round, few enough that five
// workers do not crowd a host with connections.
inline constexpr std::size_t kPictureTransfersPerWorker = 16;

// How long a worker's transfer loop waits for network activity before it
// looks at pause and stop again; a stop also wakes it at once.
inline constexpr std::chrono::milliseconds kTransferPollInterval{100};

// Credential rotation of an item query: after a refusal the next set is
// asked, up to this many further queries per set in the list (one round
// through the list); when the last of them is refused too the item gives up
// and the worker's next item starts again at set 1.
inline constexpr int kFurtherQueriesPerCredentialSet = 1;

// What reading one item answer may make. Far more than the largest real
// item needs (a few thousand elements for hundreds of SKUs, no attributes),
// far fewer than an answer within kMaxBodyBytes could ask for: millions of
// empty elements or attributes, each a record in memory. An answer past
// them fails its item as too large, so memory follows the answer's size.
inline constexpr std::size_t kMaxAnswerElements = 200000;
inline constexpr std::size_t kMaxAnswerAttributes = 200000;
inline constexpr std::size_t kMaxAnswerCdataSections = 200000;

// The HTTP status with which a gateway turns a caller away for calling too
// often; the query moves on to the next credential set as for a refusal.
inline constexpr long kTooManyRequestsStatus = 429;

// Description pictures one item downloads at most; the addresses of the
// others stay in the description as they were, and the log names them.
inline constexpr std::size_t kMaxDescriptionPictures = 1000;

// Items in a row whose gateway query could not connect at all (refused, or
// the name did not resolve) before a copy run stops asking: the gateway is
// down, and the items not yet asked go to the failure report untried, so a
// run against a dead gateway ends within seconds instead of failing every
// item one by one.
inline constexpr int kConnectFailuresEndingRun = 3;

}  // namespace tessaly
