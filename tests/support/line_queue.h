#pragma once
// Lines from standard input, read on their own thread so that a probe's message loop never
// blocks; "quit" when the input ends. For the Windows probes that the Wine tests drive.

#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace tovik::test {

class LineQueue {
 public:
  LineQueue() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) push(line);
      push("quit");
    }).detach();
  }
  bool pop(std::string& line) {
    std::lock_guard lock(mutex_);
    if (lines_.empty()) return false;
    line = lines_.front();
    lines_.pop_front();
    return true;
  }

 private:
  void push(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  std::mutex mutex_;
  std::deque<std::string> lines_;
};

}  // namespace tovik::test
