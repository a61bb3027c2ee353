#include "tools/host/dashboard/http_server.h"

#include <boost/asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <list>
#include <thread>

#include "tools/host/dashboard/assets.h"
#include "tools/host/dashboard/http_request.h"

namespace vr::dashboard {

std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The slowest a command may be before its request gets 503; the sampler
// runs commands between two frames, so this is only reached when the engine
// itself stalls the sampler.
constexpr std::chrono::milliseconds kCommandTimeout{2000};
// Threads that wait for the sampler's answers: each request that needs the
// engine holds one while it waits (at most kCommandTimeout).
constexpr int kPoolThreads = 4;
constexpr std::size_t kMaxPageId = 64;
constexpr std::size_t kMaxImmediateBody = 1024;
// How often a stream looks for a new frame (the sampler makes 60 a second),
// and how long it may stay silent before it sends a comment line so a page
// and any proxy see the connection alive.
constexpr auto kStreamPoll = std::chrono::milliseconds(8);
constexpr auto kStreamIdle = std::chrono::milliseconds(500);

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::string errorBody(const std::string& why) { return jsonText(json{{"error", why}}); }

}  // namespace

struct Connection;

struct HttpServer::Impl {
  Impl(Sampler& s, Routes r, std::string t, HttpLimits l)
      : sampler(s),
        routes(std::move(r)),
        token(std::move(t)),
        limits(l),
        work(asio::make_work_guard(io)) {}

  bool bind(const std::string& host, int port, int& boundPort, std::string& error);
  void accept(tcp::acceptor& acceptor);
  void admit(const std::shared_ptr<Connection>& c);
  bool hostAllowed(const std::string& hostHeader) const {
    for (const ServeAddress& a : bound)
      if (hostHeaderAllowed(hostHeader, a)) return true;
    return false;
  }
  bool originOk(const std::string& origin) const {
    for (const ServeAddress& a : bound)
      if (originAllowed(origin, a)) return true;
    return false;
  }

  Sampler& sampler;
  Routes routes;
  std::string token;
  HttpLimits limits;
  std::vector<ServeAddress> bound;

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  std::list<std::weak_ptr<Connection>> connections;  // I/O thread only, oldest first
  std::thread thread;
  // Declared after io: joined (its jobs finished) before io goes.
  std::unique_ptr<asio::thread_pool> pool = std::make_unique<asio::thread_pool>(kPoolThreads);
};

// One client connection, on the I/O thread only: keep-alive requests one
// after the other, or one event stream.
struct Connection : std::enable_shared_from_this<Connection> {
  enum class Phase { head, body, busy, writing, stream, closed };

  Connection(HttpServer::Impl& s, tcp::socket sock)
      : srv(s), socket(std::move(sock)), deadline(s.io), tick(s.io) {}

  void start() { readHead(); }
  bool waitingForHead() const { return phase == Phase::head; }

  void close() {
    if (phase == Phase::closed) return;
    phase = Phase::closed;
    boost::system::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
    deadline.cancel();
    tick.cancel();
    if (streaming) {
      streaming = false;
      // The device test's watchdog sees the page go.
      srv.sampler.streamClosed(page);
    }
  }

 private:
  // Closes the connection unless the phase moves on within `seconds`.
  void arm(int seconds) {
    const unsigned armed = ++generation;
    deadline.expires_after(std::chrono::seconds(seconds));
    deadline.async_wait([self = shared_from_this(), armed](const boost::system::error_code& ec) {
      if (!ec && armed == self->generation) self->close();
    });
  }
  void disarm() {
    ++generation;
    deadline.cancel();
  }

  void readHead() {
    phase = Phase::head;
    arm(srv.limits.headSeconds);
    parseHead();
  }

  void parseHead() {
    std::size_t end = in.find("\r\n\r\n");
    std::size_t skip = 4;
    if (end == std::string::npos) {
      end = in.find("\n\n");
      skip = 2;
    }
    if (end != std::string::npos && end <= srv.limits.maxHead) {
      const std::string head = in.substr(0, end);
      in.erase(0, end + skip);
      onHead(head);
      return;
    }
    if (in.size() > srv.limits.maxHead) {
      // Nothing past the bound is kept: a flood of header lines costs at
      // most this much per connection.
      in.clear();
      keep = false;
      respond(431, "application/json",
              errorBody("the request head is larger than " + std::to_string(srv.limits.maxHead) +
                        " bytes"));
      return;
    }
    readMore(&Connection::parseHead);
  }

  void readMore(void (Connection::*next)()) {
    socket.async_read_some(
        asio::buffer(buffer),
        [self = shared_from_this(), next](const boost::system::error_code& ec, std::size_t n) {
          if (self->phase == Phase::closed) return;
          if (ec) return self->close();
          self->in.append(self->buffer.data(), n);
          ((*self).*next)();
        });
  }

  void onHead(const std::string& head) {
    std::string why;
    const int status = parseRequestHead(head, srv.limits.maxHeaders, req, why);
    keep = status == 0 && req.keepAlive;
    if (status != 0) return refuse(status, why);
    // A page that rebinds its own DNS name to this address still sends that
    // name here, and a foreign page's fetch carries its own Origin.
    const std::string* host = req.header("host");
    if (!host || !srv.hostAllowed(*host))
      return refuse(403, "Host header does not name this dashboard");
    if (const std::string* origin = req.header("origin"); origin && !srv.originOk(*origin))
      return refuse(403, "requests from other origins are refused");
    api = req.path.rfind("/api/", 0) == 0;
    if (api) {
      const std::string* given = req.header("x-vr-token");
      if (!tokenMatches(given ? *given : queryValue(req.query, "token"), srv.token))
        return refuse(403, "missing or wrong token");
    }
    const std::string name = api ? req.path.substr(5) : "";
    immediate = req.method == "POST" && srv.routes.immediate.count(name);
    const std::size_t limit = immediate ? kMaxImmediateBody : srv.limits.maxBody;
    if (req.contentLength > limit) {
      keep = false;
      return refuse(413, "the body is larger than " + std::to_string(limit) + " bytes");
    }
    if (req.contentLength == 0) return dispatch();
    phase = Phase::body;
    arm(srv.limits.bodySeconds);
    readBody();
  }

  void readBody() {
    if (in.size() >= req.contentLength) return dispatch();
    readMore(&Connection::readBody);
  }

  void dispatch() {
    disarm();
    phase = Phase::busy;
    std::string body = in.substr(0, req.contentLength);
    in.erase(0, req.contentLength);
    const std::string name = api ? req.path.substr(5) : "";
    if (req.method == "GET" && api) {
      if (name == "stream") return openStream();
      if (name == "state") {
        return onPool([](HttpServer::Impl& s) {
          auto state = std::make_shared<json>();
          if (!s.sampler.call([&s, state] { *state = s.routes.state(); }, kCommandTimeout))
            return Reply{503, json{{"error", "the engine thread did not answer"}}};
          return Reply{200, std::move(*state)};
        });
      }
      if (auto d = srv.routes.downloads.find(name); d != srv.routes.downloads.end()) {
        return onPool([download = d->second](HttpServer::Impl& s) {
          auto reply = std::make_shared<Reply>();
          if (!s.sampler.call([reply, download] { *reply = download(); }, kCommandTimeout))
            return Reply{503, json{{"error", "the engine thread did not answer"}}};
          return *reply;
        });
      }
      return refuse(404, "no such endpoint");
    }
    if (req.method == "POST" && api) {
      if (auto a = srv.routes.immediate.find(name); a != srv.routes.immediate.end()) {
        json input = json::object();
        if (!body.empty()) input = json::parse(body, nullptr, false);
        // A stop is never refused over its body: it takes no fields.
        if (input.is_discarded() || !input.is_object()) input = json::object();
        Reply r;
        try {
          r = a->second(input);
        } catch (...) {
          r = {500, json{{"error", "the request failed"}}};
        }
        return send(r);
      }
      if (auto a = srv.routes.actions.find(name); a != srv.routes.actions.end()) {
        return onPool([action = a->second, body = std::move(body)](HttpServer::Impl& s) {
          json input = json::object();
          if (!body.empty()) {
            input = json::parse(body, nullptr, false);
            if (input.is_discarded() || !input.is_object())
              return Reply{400, json{{"error", "the body is not a JSON object"}}};
          }
          auto reply = std::make_shared<Reply>();
          auto in = std::make_shared<json>(std::move(input));
          if (!s.sampler.call([reply, in, action] { *reply = action(*in); }, kCommandTimeout))
            return Reply{503, json{{"error", "the engine thread did not answer in time"}}};
          return *reply;
        });
      }
      return refuse(404, "no such endpoint");
    }
    if (req.method == "GET" && !api) {
      const Asset* a = findAsset(req.path);
      if (!a) return refuse(404, "no such page");
      // The page runs only its own scripts and cannot be framed by another site.
      return respond(
          200, a->mime, std::string(reinterpret_cast<const char*>(a->bytes), a->size),
          "Content-Security-Policy: default-src 'self'; img-src 'self' data:; style-src 'self' "
          "'unsafe-inline'; frame-ancestors 'none'\r\n");
    }
    return refuse(405, "method not allowed");
  }

  // Runs `job` on the pool (it may wait for the sampler), then answers on
  // the I/O thread; a connection closed meanwhile just drops the answer.
  template <class Job>
  void onPool(Job job) {
    asio::post(*srv.pool, [self = shared_from_this(), job = std::move(job)]() mutable {
      Reply r;
      try {
        r = job(self->srv);
      } catch (...) {
        r = {500, json{{"error", "the request failed"}}};
      }
      asio::post(self->srv.io, [self, r = std::move(r)] {
        if (self->phase == Phase::busy) self->send(r);
      });
    });
  }

  void send(const Reply& r) {
    if (r.body.is_string())
      respond(r.status, "text/plain; charset=utf-8", r.body.get<std::string>());
    else
      respond(r.status, "application/json", jsonText(r.body));
  }

  void refuse(int status, const std::string& why) {
    respond(status, "application/json", errorBody(why));
  }

  void respond(int status, const char* type, std::string body, const std::string& extra = "") {
    if (phase == Phase::closed) return;
    phase = Phase::writing;
    out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
          "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n" + extra +
          (keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n");
    out += body;
    arm(srv.limits.writeSeconds);
    asio::async_write(
        socket, asio::buffer(out),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
          if (self->phase == Phase::closed) return;
          if (ec || !self->keep) return self->close();
          self->out.clear();
          self->out.shrink_to_fit();
          self->readHead();
        });
  }

  // ---- the event stream ----

  void openStream() {
    page = queryValue(req.query, "page");
    if (page.size() > kMaxPageId) return refuse(400, "page id too long");
    if (!srv.sampler.streamOpened(page, srv.limits.maxStreams))
      return refuse(503, "too many dashboard pages are open: close one");
    streaming = true;
    phase = Phase::stream;
    in.clear();
    out =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    watchPeer();
    write();
    poll();
  }

  // The page sends nothing more; a read that ends is the page going away
  // (tab closed, reloaded, browser gone), seen at once rather than at the
  // next failed write.
  void watchPeer() {
    socket.async_read_some(
        asio::buffer(buffer),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
          if (self->phase == Phase::closed) return;
          if (ec) return self->close();
          self->watchPeer();
        });
  }

  void poll() {
    tick.expires_after(kStreamPoll);
    tick.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec || self->phase != Phase::stream) return;
      if (!self->writingFrame) {
        std::uint64_t seq = 0;
        std::shared_ptr<const std::string> text;
        if (self->srv.sampler.latest(self->lastSeq, seq, text)) {
          self->lastSeq = seq;
          self->out = "data: " + *text + "\n\n";
          self->write();
        } else if (Clock::now() - self->lastWrite >= kStreamIdle) {
          self->out = ": idle\n\n";
          self->write();
        }
      }
      self->poll();
    });
  }

  // One write at a time: a page that reads slowly skips frames rather than
  // queueing them, and one that stops reading is closed after the bound.
  void write() {
    writingFrame = true;
    lastWrite = Clock::now();
    arm(srv.limits.writeSeconds);
    asio::async_write(
        socket, asio::buffer(out),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
          if (self->phase == Phase::closed) return;
          if (ec) return self->close();
          self->writingFrame = false;
          self->disarm();
        });
  }

 public:
  HttpServer::Impl& srv;

 private:
  tcp::socket socket;
  asio::steady_timer deadline;
  asio::steady_timer tick;
  unsigned generation = 0;
  Phase phase = Phase::head;
  std::array<char, 4096> buffer{};
  std::string in;
  std::string out;
  HttpRequest req;
  bool keep = true;
  bool api = false;
  bool immediate = false;
  // The stream's:
  bool streaming = false;
  bool writingFrame = false;
  std::string page;
  std::uint64_t lastSeq = 0;
  Clock::time_point lastWrite{};
};

bool HttpServer::Impl::bind(const std::string& host, int port, int& boundPort, std::string& error) {
  const std::string where = "cannot listen on " + host + ":" + std::to_string(port);
  boost::system::error_code ec;
  const asio::ip::address_v4 address = asio::ip::make_address_v4(host, ec);
  if (ec) {
    error = where + ": not an IPv4 address";
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  auto acceptor = std::make_unique<tcp::acceptor>(io);
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) {
#ifdef _WIN32
    // Windows lets a second socket bind a port that another one listens on
    // when either asks for SO_REUSEADDR; exclusive use refuses that, so a
    // second host fails here instead of splitting the requests.
    const BOOL on = TRUE;
    ::setsockopt(acceptor->native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&on), sizeof on);
#else
    // Linux never lets two sockets listen on one port without SO_REUSEPORT
    // (never set here); SO_REUSEADDR only lets a restarted host take its
    // port back from connections still in TIME_WAIT.
    acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    acceptor->bind(endpoint, ec);
  }
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (ec == asio::error::address_in_use || ec == asio::error::access_denied)
      error = where + ": in use";
    else if (ec == boost::system::errc::address_not_available)
      error = where + ": not an address of this machine";
    else
      error = where + ": " + ec.message();
    return false;
  }
  boundPort = acceptor->local_endpoint().port();
  accept(*acceptor);
  acceptors.push_back(std::move(acceptor));
  return true;
}

void HttpServer::Impl::accept(tcp::acceptor& acceptor) {
  acceptor.async_accept([this, &acceptor](const boost::system::error_code& ec, tcp::socket socket) {
    if (!acceptor.is_open() || ec == asio::error::operation_aborted) return;
    if (!ec) {
      auto c = std::make_shared<Connection>(*this, std::move(socket));
      admit(c);
    }
    accept(acceptor);
  });
}

void HttpServer::Impl::admit(const std::shared_ptr<Connection>& c) {
  connections.remove_if([](const std::weak_ptr<Connection>& w) { return w.expired(); });
  if (connections.size() >= limits.maxConnections) {
    // Full: the oldest connection that has not sent a whole request head
    // makes room (a trickling one, or a browser's idle keep-alive); a Stop
    // sent by a page arrives whole at once and is never the one waiting.
    for (auto it = connections.begin(); it != connections.end(); ++it) {
      auto old = it->lock();
      if (old && old->waitingForHead()) {
        old->close();
        connections.erase(it);
        break;
      }
    }
  }
  if (connections.size() >= limits.maxConnections) {
    c->close();
    return;
  }
  connections.push_back(c);
  c->start();
}

HttpServer::HttpServer(Sampler& sampler, Routes routes, std::string token, HttpLimits limits)
    : impl_(std::make_unique<Impl>(sampler, std::move(routes), std::move(token), limits)) {}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(const std::vector<std::string>& hosts, int port, std::string& error) {
#ifndef _WIN32
  // A page that goes away mid-frame makes the next write fail with EPIPE;
  // Asio sends with MSG_NOSIGNAL, and nothing else here may end the host
  // (and the rig's link with it) by the signal either.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  if (hosts.empty()) {
    error = "no address to listen on";
    return false;
  }
  int bound = port;
  for (const std::string& h : hosts) {
    int got = 0;
    if (!impl_->bind(h, bound, got, error)) {
      impl_->acceptors.clear();
      return false;
    }
    bound = got;  // port 0: the others take the port the first one got
    impl_->bound.push_back(ServeAddress{h, got});
  }
  hosts_ = hosts;
  port_ = bound;
  impl_->thread = std::thread([this] { impl_->io.run(); });
  return true;
}

void HttpServer::stop() {
  if (!impl_->thread.joinable()) return;
  asio::post(impl_->io, [this] {
    boost::system::error_code ec;
    for (auto& a : impl_->acceptors) a->close(ec);
    for (auto& w : impl_->connections)
      if (auto c = w.lock()) c->close();
    impl_->connections.clear();
    impl_->work.reset();
    impl_->io.stop();
  });
  impl_->thread.join();
  impl_->pool->join();
}

}  // namespace vr::dashboard
