#include "platform/read_window.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/positioned_io.h"

namespace taltu {

namespace {

// Windows in static storage: the program's heap is for its windows on the screen only.
// One window per open file is enough (the USERS.INF head and time bank of a user lie in
// one record); four cover every file the program has open at once.
constexpr std::size_t kWindowCapacity = 64 * 1024;
// A read that does not follow on from the window brings in this much: enough for the
// rest of a USERS.INF record, and hardly dearer than the bytes asked for.
constexpr std::size_t kColdFill = 512;
constexpr std::size_t kWindowCount = 4;

struct Window {
  const RecordFile* owner = nullptr;  // nullptr: free
  std::uint64_t lastUse = 0;
  bool holdsBytes = false;
  std::int64_t start = 0;
  std::size_t length = 0;    // bytes held from start; fewer than asked at the end of file
  std::size_t fillSize = 0;  // bytes asked for by the last fill
  bool sizeKnown = false;
  std::int64_t fileSize = 0;
  std::array<std::uint8_t, kWindowCapacity> bytes;

  std::int64_t End() const { return start + static_cast<std::int64_t>(length); }
};

std::array<Window, kWindowCount> g_windows;
std::uint64_t g_useClock = 0;

// The file's window, or a free or the least recently used one made the file's, empty.
Window* g_lastWindow = nullptr;  // the window asked for last: a scan asks for one file's again and again

Window& WindowFor(const RecordFile* file) {
  if (g_lastWindow != nullptr && g_lastWindow->owner == file && file != nullptr) {
    g_lastWindow->lastUse = ++g_useClock;
    return *g_lastWindow;
  }
  Window* pick = nullptr;
  for (Window& w : g_windows) {
    if (w.owner == file) {
      pick = &w;
      break;
    }
    if (pick == nullptr || (pick->owner != nullptr && (w.owner == nullptr || w.lastUse < pick->lastUse))) {
      pick = &w;
    }
  }
  if (pick->owner != file) {
    pick->owner = file;
    pick->holdsBytes = false;
    pick->sizeKnown = false;
  }
  pick->lastUse = ++g_useClock;
  g_lastWindow = pick;
  return *pick;
}

// Fills the window with size bytes from position; false when the system refused (the
// window is then empty).
bool Fill(Window& w, int fd, std::int64_t position, std::size_t size) {
  w.holdsBytes = false;
  int err = 0;
  const std::size_t done = ReadAt(fd, w.bytes.data(), size, position, &err);
  if (err != 0) return false;
  w.holdsBytes = true;
  w.start = position;
  w.length = done;
  w.fillSize = size;
  return true;
}

}  // namespace

void DropReadWindows() {
  for (Window& w : g_windows) w.owner = nullptr;
}

void DropReadWindowsOf(const RecordFile* file) {
  for (Window& w : g_windows) {
    if (w.owner == file) w.owner = nullptr;
  }
}

std::optional<std::int64_t> RememberedSize(const RecordFile* file) {
  const Window& w = WindowFor(file);
  if (!w.sizeKnown) return std::nullopt;
  return w.fileSize;
}

void RememberSize(const RecordFile* file, std::int64_t size) {
  Window& w = WindowFor(file);
  w.sizeKnown = true;
  w.fileSize = size;
}

std::size_t ReadThroughWindow(const RecordFile* file, int fd, std::uint8_t* into, std::size_t count,
                              std::int64_t position, int* err) {
  *err = 0;
  Window& w = WindowFor(file);
  if (count >= kWindowCapacity / 2) {
    // A read of a whole block of records goes straight to the caller: through the window
    // it would only be copied twice.
    w.holdsBytes = false;
    return ReadAt(fd, into, count, position, err);
  }
  if (!w.holdsBytes || position < w.start || position + static_cast<std::int64_t>(count) > w.End()) {
    // Reading on from the window (perhaps skipping a little, as a reader of one part of
    // each record does) doubles it; a jump elsewhere starts small again.
    const bool followsOn = w.holdsBytes && position >= w.start &&
                           position <= w.End() + static_cast<std::int64_t>(w.fillSize);
    const std::size_t size =
        std::max(count, followsOn ? std::min(w.fillSize * 2, kWindowCapacity) : kColdFill);
    if (!Fill(w, fd, position, size)) {
      // A failure may lie outside the bytes asked for: let the system judge those alone.
      return ReadAt(fd, into, count, position, err);
    }
  }
  const std::int64_t offset = position - w.start;
  const std::size_t held = w.length - static_cast<std::size_t>(offset);
  const std::size_t served = std::min(count, held);
  std::memcpy(into, w.bytes.data() + offset, served);
  return served;
}

}  // namespace taltu
