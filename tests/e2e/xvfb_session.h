// A display of the suite's own, so that message boxes can be seen, read and closed.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tollvane::e2e {

class XvfbSession {
 public:
  // Starts Xvfb; nothing when it cannot be started.
  static std::optional<XvfbSession> start();
  XvfbSession(XvfbSession&& other) noexcept;
  XvfbSession& operator=(XvfbSession&&) = delete;
  ~XvfbSession();  // stops the Xvfb it started, by its pid

  // The value for DISPLAY, such as ":3".
  const std::string& display() const { return display_; }

 private:
  XvfbSession(pid_t pid, int readEnd, std::string display)
      : pid_(pid), readEnd_(readEnd), display_(std::move(display)) {}
  pid_t pid_ = -1;
  int readEnd_ = -1;  // kept open for Xvfb's whole life: it must be able to write to it
  std::string display_;
};

}  // namespace tollvane::e2e
