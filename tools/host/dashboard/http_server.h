#pragma once
// The dashboard's HTTP server: the embedded page, the state and command
// endpoints, and the live frames as Server-Sent Events. Every request first
// passes the guards (guards.h): a Host header naming the bound address, no
// foreign Origin, and under /api/ the run's token. No CORS header is ever
// sent, so another site's script cannot read an answer either.
//
// Handlers run on the server's worker threads and never call the engine:
// commands go through the sampler (sampler.h), which runs them on its
// thread and returns their reply.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tools/host/dashboard/guards.h"
#include "tools/host/dashboard/sampler.h"

namespace httplib {
class Server;
}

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
  // GET /api/<name> answered with a download (the profile file).
  std::map<std::string, std::function<Reply()>> downloads;
};

class HttpServer {
 public:
  HttpServer(Sampler& sampler, Routes routes, std::string token);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds (port 0: a free one) and serves on a thread of its own.
  bool start(const ServeAddress& address, std::string& error);
  void stop();
  // The address and port actually bound.
  const ServeAddress& bound() const { return bound_; }
  std::string url() const;

 private:
  void install();

  Sampler& sampler_;
  Routes routes_;
  std::string token_;
  ServeAddress bound_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace vr::dashboard
