#pragma once
// The dashboard's one engine thread. It alone calls the engine's exports:
// 60 times a second it reads the live values into a frame (a JSON text that
// every open stream sends), and between two frames it runs the commands the
// HTTP threads hand it (a filter edit, a device test start). An HTTP thread
// therefore never calls into the engine and never holds a lock the engine
// could wait on; it waits for its command's answer with a time limit.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vr::dashboard {

class Sampler {
 public:
  // Builds one frame's text; called on the sampler thread once per period.
  using FrameReader = std::function<std::string()>;
  // Called on the sampler thread once per period before the frame is read
  // (the device test's watchdog).
  using Watchdog = std::function<void()>;
  using Command = std::function<void()>;

  Sampler() = default;
  ~Sampler() { stop(); }
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  void start(double hz, FrameReader reader, Watchdog watchdog);
  void stop();

  // Runs `command` on the sampler thread and waits for it; false if the
  // sampler did not get to it within `timeout` (the command is then dropped
  // unrun, so a late command never changes the rig). Any thread.
  bool call(Command command, std::chrono::milliseconds timeout);

  // The newest frame if it is newer than `after`, without waiting (the
  // server's I/O thread).
  bool latest(std::uint64_t after, std::uint64_t& seq, std::shared_ptr<const std::string>& text);

  // A page's heartbeat arrived (the server's I/O thread, 4 a second from
  // every open page). Any thread.
  void heartbeat(const std::string& page);
  // Whether `page` sent a heartbeat within `within`; a page that never
  // sent one counts from `since` (when its device test started). Any thread.
  bool beatWithin(const std::string& page, std::chrono::steady_clock::time_point since,
                  std::chrono::milliseconds within) const;

  // A page's event stream opened or closed (HTTP threads). `page` is the
  // id the page made up when it loaded; false when `limit` streams are
  // open already (each holds a server thread, and the Stop button needs one).
  bool streamOpened(const std::string& page, int limit);
  void streamClosed(const std::string& page);
  // Whether a stream of that page is open (any thread).
  bool pageConnected(const std::string& page) const;
  bool running() const { return running_.load(); }

 private:
  struct Job {
    Command command;
    bool done = false;
    bool abandoned = false;
  };
  void run(double hz);
  void runJobs();

  FrameReader reader_;
  Watchdog watchdog_;
  std::atomic<bool> running_{false};
  mutable std::mutex streamsMutex_;
  std::map<std::string, int> streams_;  // open streams per page id
  // The last heartbeat per page id; bounded, the oldest entries go first.
  std::map<std::string, std::chrono::steady_clock::time_point> beats_;
  std::thread thread_;

  std::mutex jobsMutex_;
  std::condition_variable jobsQueued_;
  std::condition_variable jobsDone_;
  std::deque<std::shared_ptr<Job>> jobs_;

  std::mutex frameMutex_;
  std::uint64_t seq_ = 0;
  std::shared_ptr<const std::string> frame_;
};

}  // namespace vr::dashboard
