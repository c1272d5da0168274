#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/OpenPort.h"
#include "link/SerialPort.h"
#include "sim/SimOpenPort.h"
#include "support/FakeOpenport.h"
#include "support/ErrorText.h"

namespace vantrel::test {

/// Trace lines gathered from the cable's threads.
class TraceLog {
 public:
  OpenPort::TraceCallback callback() {
    return [this](const std::string& line) {
      {
        std::lock_guard guard(lock_);
        lines_.push_back(line);
      }
      changed_.notify_all();
    };
  }

  std::vector<std::string> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }

  bool waitFor(const std::string& line, double timeoutSeconds = 5) const {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
                             [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
};

/// A cable object over the real serial port, opened on the fake cable.
class CableOnFake : public testing::Test {
 protected:
  CableOnFake() { cable.setTrace(trace.callback()); }

  FakeOpenport fake;
  TraceLog trace;  // outlives the cable, whose threads call into it
  std::shared_ptr<SerialPort> port = std::make_shared<SerialPort>(fake.path(), 115200);
  OpenPort cable{port};
};

/// The cable protocol straight on the simulated cable, as simulation mode runs it, its ECU channel
/// open.
class CableOnSimulator : public testing::Test {
 protected:
  CableOnSimulator() { cable->openISO15765(0x7E0, 0x7E8); }
  ~CableOnSimulator() override {
    cable.reset();
    sim->close();
  }

  std::shared_ptr<SimOpenPort> sim = std::make_shared<SimOpenPort>(std::make_shared<SimEngine>());
  std::unique_ptr<OpenPort> cable = std::make_unique<OpenPort>(sim);
};

}  // namespace vantrel::test
