#include "tools/host/dashboard/http_server.h"

#include <httplib.h>

#include <chrono>
#include <csignal>

#include "tools/host/dashboard/assets.h"

namespace vr::dashboard {
namespace {

using nlohmann::json;

// The slowest a command may be before its request gets 503; the sampler
// runs commands between two frames, so this is only reached when the engine
// itself stalls the sampler.
constexpr std::chrono::milliseconds kCommandTimeout{2000};
// Worker threads: every open page holds one for its event stream, and a
// browser keeps a few idle connections open for a while; the stream limit
// leaves enough for commands, so Stop is always answered.
constexpr std::size_t kWorkers = 24;
constexpr int kMaxStreams = 8;
constexpr std::size_t kMaxPageId = 64;
constexpr std::size_t kMaxBody = 256 * 1024;

void sendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
  sendJson(res, status, json{{"error", why}});
}

}  // namespace

HttpServer::HttpServer(Sampler& sampler, Routes routes, std::string token)
    : sampler_(sampler), routes_(std::move(routes)), token_(std::move(token)),
      server_(std::make_unique<httplib::Server>()) {}

HttpServer::~HttpServer() { stop(); }

std::string HttpServer::url() const {
  return "http://" + bound_.host + ":" + std::to_string(bound_.port) + "/?token=" + token_;
}

bool HttpServer::start(const ServeAddress& address, std::string& error) {
  // A page that goes away mid-frame makes the next write fail with EPIPE;
  // the server library does not ask for that to come without the signal,
  // which would end the host (and the rig's link with it).
  std::signal(SIGPIPE, SIG_IGN);
  install();
  bound_ = address;
  if (address.port == 0) {
    const int port = server_->bind_to_any_port(address.host);
    if (port < 0) {
      error = "cannot listen on " + address.host;
      return false;
    }
    bound_.port = port;
  } else if (!server_->bind_to_port(address.host, address.port)) {
    error = "cannot listen on " + address.host + ":" + std::to_string(address.port) +
            " (in use? choose another with --serve ADDR:PORT)";
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

void HttpServer::stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

void HttpServer::install() {
  httplib::Server& s = *server_;
  s.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  s.set_payload_max_length(kMaxBody);
  s.set_read_timeout(5, 0);
  s.set_write_timeout(2, 0);
  s.set_keep_alive_timeout(2);

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // A page that rebinds its own DNS name to this address still sends that
    // name here, and a foreign page's fetch carries its own Origin.
    if (!req.has_header("Host") || !hostHeaderAllowed(req.get_header_value("Host"), bound_)) {
      refuse(res, 403, "Host header does not name this dashboard");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin") && !originAllowed(req.get_header_value("Origin"), bound_)) {
      refuse(res, 403, "requests from other origins are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path.rfind("/api/", 0) == 0) {
      const std::string given =
          req.has_header("X-Vr-Token") ? req.get_header_value("X-Vr-Token") : req.get_param_value("token");
      if (!tokenMatches(given, token_)) {
        refuse(res, 403, "missing or wrong token");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
    auto state = std::make_shared<json>();
    if (!sampler_.call([this, state] { *state = routes_.state(); }, kCommandTimeout)) {
      refuse(res, 503, "the engine thread did not answer");
      return;
    }
    sendJson(res, 200, *state);
  });

  for (const auto& [name, download] : routes_.downloads) {
    s.Get("/api/" + name, [this, download = download](const httplib::Request&, httplib::Response& res) {
      auto reply = std::make_shared<Reply>();
      if (!sampler_.call([reply, download] { *reply = download(); }, kCommandTimeout)) {
        refuse(res, 503, "the engine thread did not answer");
        return;
      }
      res.status = reply->status;
      res.set_header("Cache-Control", "no-store");
      if (reply->body.is_string())
        res.set_content(reply->body.get<std::string>(), "text/plain; charset=utf-8");
      else
        res.set_content(reply->body.dump(), "application/json");
    });
  }

  s.Get("/api/stream", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string page = req.get_param_value("page");
    if (page.size() > kMaxPageId) {
      refuse(res, 400, "page id too long");
      return;
    }
    if (!sampler_.streamOpened(page, kMaxStreams)) {
      refuse(res, 503, "too many dashboard pages are open: close one");
      return;
    }
    auto last = std::make_shared<std::uint64_t>(0);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, last](std::size_t, httplib::DataSink& sink) {
          if (!sampler_.running()) return false;
          std::uint64_t seq = 0;
          std::shared_ptr<const std::string> text;
          if (sampler_.waitFrame(*last, seq, text, std::chrono::milliseconds(500))) {
            *last = seq;
            const std::string event = "data: " + *text + "\n\n";
            return sink.write(event.data(), event.size());
          }
          static constexpr char beat[] = ": idle\n\n";
          return sink.write(beat, sizeof beat - 1);
        },
        // Runs when the page goes away (its socket fails the next write),
        // on this worker thread: the device test's watchdog sees it.
        [this, page](bool) { sampler_.streamClosed(page); });
  });

  for (const auto& [name, action] : routes_.actions) {
    s.Post("/api/" + name, [this, action = action](const httplib::Request& req, httplib::Response& res) {
      json body = json::object();
      if (!req.body.empty()) {
        body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
          refuse(res, 400, "the body is not a JSON object");
          return;
        }
      }
      auto reply = std::make_shared<Reply>();
      auto input = std::make_shared<json>(std::move(body));
      if (!sampler_.call([reply, input, action] { *reply = action(*input); }, kCommandTimeout)) {
        refuse(res, 503, "the engine thread did not answer in time");
        return;
      }
      sendJson(res, reply->status, reply->body);
    });
  }

  // The page last: the API paths above take precedence.
  s.Get(R"(/[a-zA-Z0-9_.\-/]*)", [](const httplib::Request& req, httplib::Response& res) {
    const Asset* a = findAsset(req.path);
    if (!a) {
      refuse(res, 404, "no such page");
      return;
    }
    res.set_header("Cache-Control", "no-store");
    // The page runs only its own scripts and cannot be framed by another site.
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
                   "frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(reinterpret_cast<const char*>(a->bytes), a->size, a->mime);
  });
}

}  // namespace vr::dashboard
