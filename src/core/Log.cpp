/*
 * Formats each line as "[level] text" and, under one mutex, writes it to stderr and the file and
 * stores it in a bounded history. After the lock is released, the bare text goes to the receivers.
 * The shared state lives behind Get, which every static method that needs it calls before locking.
 * A line from another thread, or one logged while a delivery is running, is recorded but not
 * delivered.
 */
#include "core/Log.h"

#include <ctime>

namespace vantry::core {

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
  }
  return "?";
}

struct Log::State {
  std::mutex mutex;  // guards the sinks and the recent lines; receivers run outside it
  std::thread::id mainThread = std::this_thread::get_id();
  std::FILE* file = nullptr;
  LogLevel stderrLevel = LogLevel::Info;
  std::deque<std::string> recent;
  std::vector<std::pair<ReceiverId, Receiver>> receivers;
  ReceiverId nextId = 1;
  bool delivering = false;  // a receiver that logs must not recurse into the receivers
};

Log::State& Log::Get() {
  // Built on the first call, so code that logs during static initialisation finds it ready,
  // whichever source file is initialised first.
  static State state;
  return state;
}

namespace {
// Takes the thread that runs static initialisation (the process's main thread) as the main thread, so a
// worker thread that happens to log first cannot claim it.
const bool mainThreadTaken = [] {
  Log::SetMainThread(std::this_thread::get_id());
  return true;
}();
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  State& s = Get();
  std::string line = std::string("[") + LogLevelName(level) + "] " + std::string(text);
  std::vector<std::pair<ReceiverId, Receiver>> receivers;
  {
    std::lock_guard lock(s.mutex);
    // Relies on the enumerators being declared in rising severity: with stderrLevel at Warning
    // (1), an Info line (0) is skipped.
    if (static_cast<int>(level) >= static_cast<int>(s.stderrLevel)) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
      std::time_t now = std::time(nullptr);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
      std::fprintf(s.file, "%s %s\n", stamp, line.c_str());
      // Flushed per line, so what was logged before a crash of the process has already left its
      // buffer.
      std::fflush(s.file);
    }
    // The move empties line, so this has to come after both prints.
    s.recent.push_back(std::move(line));
    // Each call adds one line, so dropping one is enough to hold the limit of 200.
    if (s.recent.size() > 200) s.recent.pop_front();
    if (std::this_thread::get_id() != s.mainThread || s.delivering) return;
    // The copy lets a receiver add or remove receivers while the loop below runs. One removed
    // during a delivery may still get the current line.
    receivers = s.receivers;
    s.delivering = true;
  }
  std::string owned(text);
  for (auto& [id, receiver] : receivers) receiver(owned, std::string(), level);
  std::lock_guard lock(s.mutex);
  s.delivering = false;
}

Log::ReceiverId Log::AddReceiver(Receiver receiver) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  ReceiverId id = s.nextId++;
  s.receivers.emplace_back(id, std::move(receiver));
  return id;
}

void Log::RemoveReceiver(ReceiverId id) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.receivers, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetMainThread(std::thread::id id) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.mainThread = id;
}

void Log::SetFile(const std::filesystem::path& path) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  if (path.empty()) return;
  std::error_code ec;
  // With an error_code, a folder that cannot be made does not throw; the open below then fails,
  // file stays null and Write skips it.
  std::filesystem::create_directories(path.parent_path(), ec);
  s.file = std::fopen(path.c_str(), "a");
}

void Log::SetStderrLevel(LogLevel level) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.stderrLevel = level;
}

std::vector<std::string> Log::RecentLines(std::size_t count) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  // Asking for 50 lines when 8 are held gives 8; without the clamp the start iterator would lie
  // before begin().
  std::size_t n = std::min(count, s.recent.size());
  return std::vector<std::string>(s.recent.end() - static_cast<std::ptrdiff_t>(n), s.recent.end());
}

}  // namespace vantry::core
