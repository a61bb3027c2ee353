#include <algorithm>
#include <cstring>

#include "tools/host/dashboard/dashboard_impl.h"
#include "tools/host/library.h"
#include "platform/ipv4_interfaces.h"
#include "tools/host/link_runner.h"

namespace vr::dashboard {
namespace {

using nlohmann::json;

// A drop is reported by one poll only; the page shows it this long so a
// person sees it.
constexpr auto kShowDropped = std::chrono::seconds(2);
// The link's state names its port from the system's port list: read at a
// person's pace, not at the frame rate.
constexpr auto kLinkPollPeriod = std::chrono::milliseconds(500);

json doubles(const double* p, int n) {
  json a = json::array();
  for (int i = 0; i < n; ++i) a.push_back(p ? p[i] : 0.0);  // NaN becomes null
  return a;
}

// The addresses to bind: the one named, or for "lan" every IPv4 address
// of the machine but loopback.
bool serveHosts(const ServeAddress& address, std::vector<std::string>& hosts, std::string& error) {
  hosts.clear();
  if (address.host != "lan") {
    hosts.push_back(address.host);
    return true;
  }
  for (const platform::Ipv4Interface& i : platform::ipv4Interfaces()) {
    if ((i.address >> 24) == 127) continue;
    const std::string dotted =
        std::to_string(i.address >> 24) + "." + std::to_string((i.address >> 16) & 255) + "." +
        std::to_string((i.address >> 8) & 255) + "." + std::to_string(i.address & 255);
    if (std::find(hosts.begin(), hosts.end(), dotted) == hosts.end()) hosts.push_back(dotted);
  }
  if (hosts.empty())
    error = "lan: this machine has no IPv4 address but loopback (is it on a network?)";
  return !hosts.empty();
}

}  // namespace

Dashboard::Impl::Impl(const host::Library& l, DashboardOptions o)
    : lib(l), options(std::move(o)), token(makeToken()), status(l), test(l) {
  model.take(options.applied);
  if (!options.applied.ready) model.ready = options.ready;
}

Dashboard::Dashboard(const host::Library& lib, DashboardOptions options)
    : impl_(std::make_unique<Impl>(lib, std::move(options))) {}

Dashboard::~Dashboard() { stop(); }

bool Dashboard::start(std::string& error) {
  Impl& d = *impl_;
  d.started = std::chrono::steady_clock::now();
  std::vector<std::string> hosts;
  if (!serveHosts(d.options.address, hosts, error)) return false;
  d.server = std::make_unique<HttpServer>(d.sampler, d.routes(), d.token);
  d.sampler.start(
      kFramesPerSecond, [&d] { return d.frame(); }, [&d] { d.watchdog(); });
  if (!d.server->start(hosts, d.options.address.port, error)) {
    d.sampler.stop();
    return false;
  }
  return true;
}

std::vector<std::string> Dashboard::urls() const {
  std::vector<std::string> out;
  if (!impl_->server) return out;
  for (const std::string& h : impl_->server->hosts())
    out.push_back("http://" + h + ":" + std::to_string(impl_->server->port()) +
                  "/?token=" + impl_->token);
  return out;
}

void Dashboard::stop() {
  Impl& d = *impl_;
  // The rig first: a running test starts its fade-out now. Then no page
  // can queue a command any more, and a test started by one that was
  // already queued is stopped as well before the host stops the link.
  d.test.stop();
  if (d.server) d.server->stop();
  d.sampler.stop();
  d.test.stop();
  d.test.join();
}

bool Dashboard::Impl::pageAlive(const std::string& page,
                                std::chrono::steady_clock::time_point since) const {
  return sampler.pageConnected(page) && sampler.beatWithin(page, since, kHeartbeatTimeout);
}

void Dashboard::Impl::watchdog() {
  // A device test belongs to the page that started it: when that page's
  // stream closes (tab closed, reloaded, browser gone) or its heartbeat
  // stops coming (the page hangs, or the server is starved), the test stops.
  if (test.running() && !pageAlive(test.page(), testStarted)) test.stop();
}

std::string Dashboard::Impl::frame() {
  const auto now = std::chrono::steady_clock::now();
  const bool testing = test.running();
  host::Status st = status.poll(model.ready && !testing, now);

  if (st.word == host::StatusWord::dropped) droppedAt = now;
  const bool showDropped = st.word == host::StatusWord::searching &&
                           droppedAt.time_since_epoch().count() != 0 &&
                           now - droppedAt < kShowDropped;

  json f;
  f["t"] = std::chrono::duration<double>(now - started).count();
  f["status"] = {{"word", showDropped ? "dropped" : host::statusName(st.word)},
                 {"game", st.gameId >= 0 ? st.gameName : std::string("No Game online")},
                 {"id", st.gameId}};
  f["loopMs"] = lib.getMotionDataTimeFrame();
  f["fade"] = lib.getTransitionStatus();
  f["air"] = lib.getProfilAirTransitionStatus();
  f["ground"] = lib.getProfilGrdTransitionStatus();
  f["profile"] = lib.getactiveProfil();
  f["ready"] = model.ready;

  if (options.link && now - linkPolled >= kLinkPollPeriod) {
    linkPolled = now;
    const host::LinkState ls = options.link->poll();
    link = {
        {"enabled", true}, {"running", ls.running}, {"port", ls.port}, {"identity", ls.identity}};
  }
  json linkNow = link;
  linkNow["identified"] = lib.isConnected() == 1;
  linkNow["connected"] = lib.isConnected() == 1;
  linkNow["outMs"] = lib.getOutputTimeFrame();
  f["link"] = linkNow;

  double* values = nullptr;
  int count = 0;
  lib.getGameData(&values, &count);
  f["inputs"] = doubles(values, count);
  json cues;
  const char* keys[] = {"air", "ground", "out"};
  for (int which = 0; which < 3; ++which) {
    double* c = nullptr;
    int n = 0;
    lib.getMotionCueData(which, &c, &n);
    cues[keys[which]] = doubles(c, n);
  }
  f["cues"] = cues;

  // The engine's frame, or during a device test the test's own (the last
  // frame queued: it glides every axis to rest before the sine starts).
  double axes[kRigAxes] = {};
  unsigned char out[36] = {};
  if (testing && lib.getLastQueuedFrame != nullptr)
    lib.getLastQueuedFrame(out);
  else
    lib.getOutputData(out);
  for (int k = 0; k < kRigAxes; ++k) {
    float v = 0;
    std::memcpy(&v, out + 2 + 4 * k, sizeof v);  // little-endian floats, as sent
    axes[k] = v;
  }
  f["axes"] = doubles(axes, kRigAxes);
  const host::DeviceTestPlan& plan = test.plan();
  f["test"] = {
      {"running", testing}, {"axis", plan.axis}, {"amplitude", plan.amplitude}, {"hz", plan.hz}};
  return jsonText(f);
}

}  // namespace vr::dashboard
