#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace tessaview::test {

// A temporary folder for a test, removed with everything in it when the object goes.
// Names are bytes, so tests can make names that are not UTF-8.
class TempFolder {
 public:
  TempFolder();
  // A folder inside `base` instead of $TMPDIR (for example on a file system of another kind).
  explicit TempFolder(const std::string& base);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  // A regular file of `size` bytes (sparse beyond the first bytes), modified at `mtime`
  // (seconds since 1970, UTC; nanoseconds optional) and with permission bits `mode`.
  void addFile(const std::string& name, std::int64_t size = 0, std::time_t mtime = 1'000'000'000,
               mode_t mode = 0644, long nanoseconds = 0) const;
  void addFolder(const std::string& name) const;
  void addLink(const std::string& name, const std::string& target) const;
  void setTime(const std::string& name, std::time_t mtime, long nanoseconds = 0) const;
  void remove(const std::string& name) const;

 private:
  std::string path_;
};

// Seconds since 1970 of a local date and time under the current TZ.
inline std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// Sets TZ for the life of the object and restores the previous value afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string previous_;
  bool hadPrevious_;
};

}  // namespace tessaview::test
