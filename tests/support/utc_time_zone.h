#pragma once
// The local time zone set to UTC for as long as the object lives, and put back as it was
// after: tests that print local times see the same text on every machine.
#include <cstdlib>
#include <ctime>
#include <string>

class UtcTimeZone {
 public:
  UtcTimeZone() {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcTimeZone() {
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  UtcTimeZone(const UtcTimeZone&) = delete;
  UtcTimeZone& operator=(const UtcTimeZone&) = delete;

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};
