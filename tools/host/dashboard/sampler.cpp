#include "tools/host/dashboard/sampler.h"

#include <algorithm>

namespace vr::dashboard {

void Sampler::start(double hz, FrameReader reader, Watchdog watchdog) {
  if (running_.exchange(true)) return;
  reader_ = std::move(reader);
  watchdog_ = std::move(watchdog);
  thread_ = std::thread([this, hz] { run(hz); });
}

void Sampler::stop() {
  if (!running_.exchange(false)) return;
  {
    std::lock_guard<std::mutex> lock(jobsMutex_);  // no lost wake-up of the waiting sampler
  }
  jobsQueued_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(jobsMutex_);
    for (auto& job : jobs_) job->abandoned = true;
    jobs_.clear();
  }
  jobsDone_.notify_all();
}

bool Sampler::call(Command command, std::chrono::milliseconds timeout) {
  if (!running_) return false;
  auto job = std::make_shared<Job>();
  job->command = std::move(command);
  std::unique_lock<std::mutex> lock(jobsMutex_);
  jobs_.push_back(job);
  jobsQueued_.notify_one();
  if (!jobsDone_.wait_for(lock, timeout, [&] { return job->done || !running_; })) {
    // Not started yet: mark it so the sampler skips it. If it is running
    // right now, its effect still happens and only the answer is lost.
    job->abandoned = true;
    return false;
  }
  return job->done;
}

bool Sampler::streamOpened(const std::string& page, int limit) {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  int open = 0;
  for (const auto& [id, n] : streams_) open += n;
  if (open >= limit) return false;
  ++streams_[page];
  return true;
}

void Sampler::streamClosed(const std::string& page) {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  auto it = streams_.find(page);
  if (it != streams_.end() && --it->second <= 0) streams_.erase(it);
}

bool Sampler::pageConnected(const std::string& page) const {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  return streams_.count(page) != 0;
}

bool Sampler::latest(std::uint64_t after, std::uint64_t& seq,
                     std::shared_ptr<const std::string>& text) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  if (!running_ || !frame_ || seq_ <= after) return false;
  seq = seq_;
  text = frame_;
  return true;
}

void Sampler::heartbeat(const std::string& page) {
  constexpr std::size_t kMaxPages = 64;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(streamsMutex_);
  if (beats_.size() >= kMaxPages && !beats_.count(page)) {
    auto oldest = beats_.begin();
    for (auto it = beats_.begin(); it != beats_.end(); ++it)
      if (it->second < oldest->second) oldest = it;
    beats_.erase(oldest);
  }
  beats_[page] = now;
}

bool Sampler::beatWithin(const std::string& page, std::chrono::steady_clock::time_point since,
                         std::chrono::milliseconds within) const {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(streamsMutex_);
  auto it = beats_.find(page);
  const auto last = it == beats_.end() ? since : std::max(since, it->second);
  return now - last <= within;
}

void Sampler::runJobs() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::lock_guard<std::mutex> lock(jobsMutex_);
      while (!jobs_.empty() && jobs_.front()->abandoned) jobs_.pop_front();
      if (jobs_.empty()) return;
      job = jobs_.front();
      jobs_.pop_front();
    }
    try {
      job->command();
    } catch (...) {
      // A command reports its own errors; one that throws anyway must not
      // end the thread that every page and the device test's watchdog need.
    }
    {
      std::lock_guard<std::mutex> lock(jobsMutex_);
      job->done = true;
    }
    jobsDone_.notify_all();
  }
}

void Sampler::run(double hz) {
  using clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / hz));
  auto next = clock::now();
  while (running_) {
    // Commands first, so a frame read right after an edit already shows it.
    runJobs();
    // Neither the watchdog nor a frame may end this thread: every page and
    // the device test's stop depend on it. A frame that fails is skipped
    // (the pages keep the previous one).
    try {
      if (watchdog_) watchdog_();
    } catch (...) {
    }
    std::shared_ptr<const std::string> text;
    try {
      text = std::make_shared<const std::string>(reader_());
    } catch (...) {
    }
    if (text) {
      {
        std::lock_guard<std::mutex> lock(frameMutex_);
        frame_ = std::move(text);
        ++seq_;
      }
    }
    next += period;
    if (next < clock::now()) next = clock::now();  // fell behind: no burst of catch-up frames
    // Between frames a queued command runs as soon as it arrives.
    while (running_ && clock::now() < next) {
      {
        std::unique_lock<std::mutex> lock(jobsMutex_);
        jobsQueued_.wait_until(lock, next, [&] { return !jobs_.empty() || !running_; });
      }
      runJobs();
    }
  }
}

}  // namespace vr::dashboard
