#pragma once
// The dashboard's HTTP server: the embedded page, the state and command
// endpoints, and the live frames as Server-Sent Events. Every request first
// passes the guards (guards.h): a Host header naming a bound address, no
// foreign Origin, and under /api/ the run's token. No CORS header is ever
// sent, so another site's script cannot read an answer either.
//
// One I/O thread (Boost.Asio, the same code on Linux and Windows) reads and
// writes every connection without blocking, so a connection that trickles
// its request ties up no thread: a request head must arrive whole within a
// few seconds and within a size bound, or the connection is closed. The
// handlers that wait for the engine run on a small pool; they never call
// the engine either: commands go through the sampler (sampler.h), which runs
// them on its thread and returns their reply. The device test's Stop and
// the page's heartbeat are answered on the I/O thread itself, so nothing
// that waits for the engine can hold them up.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/host/dashboard/guards.h"
#include "tools/host/dashboard/sampler.h"

namespace vr::dashboard {

struct Reply {
  int status = 200;
  nlohmann::json body;
};

// A state change, run on the sampler thread with the request's JSON body
// (an object; {} when the request had none). It checks every field before
// it changes anything, and answers 400 with {"error": ...} when one is bad.
using Action = std::function<Reply(const nlohmann::json& body)>;

struct Routes {
  std::function<nlohmann::json()> state;  // GET /api/state, on the sampler thread
  std::map<std::string, Action> actions;  // POST /api/<name>
  // POST /api/<name> answered on the I/O thread at once: must not block
  // (the device test's stop, the page's heartbeat). Bodies of at most 1 KB.
  std::map<std::string, Action> immediate;
  // GET /api/<name> answered with a download (the profile file).
  std::map<std::string, std::function<Reply()>> downloads;
};

// JSON as text; bytes that are not UTF-8 (a port's identity, a comment in
// a profile) become U+FFFD instead of an exception.
std::string jsonText(const nlohmann::json& value);

// The bounds every connection is held to.
struct HttpLimits {
  std::size_t maxHead = 16 * 1024;  // request line and headers together
  std::size_t maxHeaders = 64;
  std::size_t maxBody = 4 * 1024 * 1024;  // a 1 MB profile as a JSON text, escaped
  int headSeconds = 3;  // for a request head to arrive whole (also idle keep-alive)
  int bodySeconds = 15;
  int writeSeconds = 5;
  std::size_t maxConnections = 64;  // past it the oldest that has sent no whole head goes
  int maxStreams = 8;
};

class HttpServer {
 public:
  HttpServer(Sampler& sampler, Routes routes, std::string token, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds every address in `hosts` on `port` (0: a free one, the same for
  // all) exclusively, and serves on a thread of its own; false with a
  // reason ("cannot listen on ADDR:PORT: in use").
  bool start(const std::vector<std::string>& hosts, int port, std::string& error);
  void stop();
  // The addresses and the port actually bound.
  const std::vector<std::string>& hosts() const { return hosts_; }
  int port() const { return port_; }

  struct Impl;

 private:
  std::vector<std::string> hosts_;
  int port_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vr::dashboard
