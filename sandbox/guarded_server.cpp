/*
 * Replaces the library's thread per connection with a hand-off. The accept loop reads whatever has
 * already arrived on a new socket: a connection whose request head is complete goes straight to a
 * serving thread, and any other waits in the waiting room, which calls handOn once its head is
 * ready. serve() answers complete requests one after another, then gives the connection back to
 * the room or refuses it. m_closing is shared with the serving loop so that requests stop being
 * chained once closing begins.
 */
#include "guarded_server.h"

#include "faults.h"

namespace tessaly {
namespace {

// The library's accept loop hands each new connection to its task queue;
// taking it in is quick, so that runs on the loop's own thread.
class AcceptLoopTasks : public httplib::TaskQueue {
 public:
  // Runs each job at once on the calling thread, so process_and_close_socket must return quickly;
  // shutdown has nothing to wait for.
  void enqueue(std::function<void()> job) override { job(); }
  void shutdown() override {}
};

}  // namespace

GuardedServer::GuardedServer(const ConnectionLimits& limits, std::size_t servingThreads)
    : m_limits(limits),
      m_threads(servingThreads),
      m_room(limits,
             [this](std::shared_ptr<Connection> connection) { handOn(std::move(connection)); }) {
  // Makes the library hand accepted sockets to the inline queue above.
  new_task_queue = [] { return new AcceptLoopTasks; };
  set_payload_max_length(limits.bodyBytes);
}

GuardedServer::~GuardedServer() { closeConnections(); }

void GuardedServer::closeConnections() {
  // Set before the room and the threads are closed, so that a serving loop returns after its
  // current request.
  m_closing = true;
  m_room.close();
  m_threads.shutdown();
}

bool GuardedServer::process_and_close_socket(socket_t socket) {
  auto connection =
      std::make_shared<Connection>(static_cast<SocketHandle>(socket), m_limits.write, m_tls);
  // A zero-wait readiness check: the socket is read now only when data is already there, and if
  // that read fails the connection goes neither to a thread nor to the room.
  if (waitForSocket(connection->socket(), false, std::chrono::milliseconds(0)) &&
      !connection->receive())
    return false;
  if (connection->head(m_limits) == Connection::Head::complete)
    handOn(std::move(connection));
  else
    m_room.admit(std::move(connection));
  return true;
}

void GuardedServer::handOn(std::shared_ptr<Connection> connection) {
  m_threads.enqueue([this, connection = std::move(connection)] { serve(connection); });
}

void GuardedServer::serve(const std::shared_ptr<Connection>& connection) {
  Connection::Head head = connection->head(m_limits);
  while (head == Connection::Head::complete) {
    ConnectionStream stream(*connection, m_limits);
    bool clientCloses = false;
    const bool answered =
        process_request(stream, m_closing, clientCloses, [&connection](httplib::Request& request) {
          if (connection->secure()) request.set_header(kTlsMarkHeader, "1");
        });
    // Stops on an unanswered or closing request, a broken stream or shutdown.
    if (!answered || clientCloses || stream.broken() || m_closing) return;
    head = connection->head(m_limits);
  }
  // Any head other than complete or incomplete is answered by refuse() instead of waiting.
  if (head != Connection::Head::incomplete) return connection->refuse(head);
  // Records that the connection has served a request and when its wait began, before the room
  // takes it back.
  connection->answered = true;
  connection->waitingSince = std::chrono::steady_clock::now();
  m_room.admit(connection);
}

}  // namespace tessaly
