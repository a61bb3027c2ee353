#include "wind/wind_serial.h"

// The fan port itself (init, start, stop, the sending thread) arrives with
// the wind output work; until then a WindSerial stays idle: never
// initialised, so start does nothing and stop and pause have no port to
// write to.

WindSerial::WindSerial()
    : portHandle(nullptr),
      running(false),
      paused(false),
      initialised(false),
      intervalMs(15),
      baudRate(0),
      failedStarts(0) {}

WindSerial::~WindSerial() { stop(); }

bool WindSerial::init(const std::string&, int, const std::string&, unsigned int interval) {
  intervalMs = interval;
  initialised = false;
  return false;
}

void WindSerial::start() {}

void WindSerial::pause() { paused = true; }

void WindSerial::unpause() { paused = false; }

void WindSerial::stop() {
  running = false;
  if (sendThread.joinable()) sendThread.join();
  failedStarts = 0;
}

bool WindSerial::isRunning() const { return running; }

bool WindSerial::isInit() const { return initialised; }

void WindSerial::updateBuffer(const std::vector<unsigned char>& data) {
  std::lock_guard<std::mutex> lock(bufferMutex);
  buffer = data;
}

bool WindSerial::configurePort(int, const std::string&) { return false; }

void WindSerial::sendingThreadFunc() {}
