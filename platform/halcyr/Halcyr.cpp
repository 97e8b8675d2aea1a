#include "halcyr/Halcyr.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "zyl/Clock.h"
#include "zyl/Exception.h"

namespace Halcyr {
namespace {

constexpr std::size_t ringCapacity = 16384;

bool save(const RingBuf& records, const Zyl::String& path) {
  std::ofstream file(path);
  records.write(file);
  return file.flush().good();
}

[[noreturn]] void throwFileError(const char* verb, const Zyl::String& path) {
  const int number = errno;
  throw Zyl::ErrnoException(number, Zyl::format("cannot {} the trace file {}", verb, path));
}

struct TraceFile {
  // A file still open when the process ends is written then.
  ~TraceFile() {
    if (std::exchange(ring, nullptr)) save(*records, path);
  }

  Zyl::String path;
  std::unique_ptr<RingBuf> records;
} traceFile;

std::string_view baseName(std::string_view path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

RingBuf* ring = nullptr;

void RingBuf::add(MsgDesc site, std::string_view text) {
  Record& record = records_[added_++ % records_.size()];
  record.site = site;
  record.time = Zyl::now();
  record.text = text.substr(0, maxTextSize);
  std::ranges::replace(record.text, '\n', ' ');
}

void RingBuf::write(std::ostream& stream) const {
  for (std::size_t i = added_ - std::min(added_, records_.size()); i < added_; ++i) {
    const Record& record = records_[i % records_.size()];
    stream << fmt::format("{:.6f} {}:{} {}\n", record.time, baseName(record.site.file_name()),
                          record.site.line(), record.text);
  }
}

void BlockTimerMsg::start(MsgDesc site, Zyl::String text) {
  if (ring) ring->add(site, text);
  started_ = Start{site, std::move(text), std::chrono::steady_clock::now()};
}

// The duration is real time also when the event loop's time is stepped.
void BlockTimerMsg::stop() {
  if (!ring) return;
  const std::chrono::duration<double, std::micro> taken =
      std::chrono::steady_clock::now() - started_->time;
  ring->add(started_->site, fmt::format("took {:.1f} us: {}", taken.count(), started_->text));
}

void openTraceFile(const Zyl::String& path) {
  if (!std::ofstream(path)) throwFileError("write", path);
  closeTraceFile();
  traceFile.path = path;
  traceFile.records = std::make_unique<RingBuf>(ringCapacity);
  ring = traceFile.records.get();
}

void closeTraceFile() {
  ring = nullptr;
  const auto records = std::move(traceFile.records);
  if (records && !save(*records, traceFile.path)) throwFileError("write", traceFile.path);
}

Zyl::String readTraceFile(const Zyl::String& path) {
  if (ring && path == traceFile.path && !save(*ring, path)) throwFileError("write", path);
  // A folder opens like a file and reads as empty.
  if (std::filesystem::is_directory(path)) {
    errno = EISDIR;
    throwFileError("read", path);
  }
  std::ifstream file(path);
  if (!file) throwFileError("read", path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace Halcyr
