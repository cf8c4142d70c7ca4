// Pop-up windows and the one window stack. A window saves the cells it covers (and
// those of its drop shadow) and the console state when it opens, clears itself in its
// colour, draws its frame and centred title, and makes its inside the console's active
// region; closing it puts everything back. The application opens and closes windows
// through the stack (OpenWindow and CloseWindow, or a ScopedWindow), so windows close
// in the reverse order of opening.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/text.h"

namespace taltu {

inline constexpr std::size_t kFrameCapacity = 13;
inline constexpr std::size_t kTitleCapacity = 80;

// Frame character positions (1-based) within a FrameChars set.
enum FramePosition : std::size_t {
  kFrameTopLeft = 1, kFrameTopRight, kFrameBottomLeft, kFrameBottomRight,
  kFrameTop, kFrameBottom, kFrameLeft, kFrameRight, kFrameTitleOpen, kFrameTitleClose,
};

// A rectangle of the screen that saves what lies under it and the console state, with a
// frame of 13 FrameChars and a centred title on its top edge. Fields are public: they
// are the window's record, read by its owner and by tests.
class Window {
 public:
  // Opens the window: saves the covered cells (with the shadow margin when shadowed),
  // paints the shadow, makes the rectangle the active region, cleared in attribute, and
  // draws the frame and the title (cut to 80). A frame or title attribute of 0 means the
  // window's own attribute. A rectangle not wholly on the screen, or with x1 > x2 or
  // y1 > y2, gives an inert window: nothing is saved, shaded, drawn or cleared, and the
  // console state stays as it is. Out of memory ends the program with run-time error 203.
  Window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
         std::uint8_t attribute, bool shadow, std::string_view frame,
         std::uint8_t frameAttribute, std::string_view title, std::uint8_t titleAttribute);
  Window(Window&&) noexcept = default;
  Window& operator=(Window&&) noexcept = default;

  // Puts the saved cells back and restores the console state; nothing when nothing is
  // saved (an inert window, or one already closed).
  void Close();

  // True for a window whose rectangle is on the screen; only such a window draws.
  bool OnScreen() const;
  // Size in bytes of the saved-cells buffer for this window's rectangle and shadow.
  std::size_t CellsSize() const;

  // Stores the set (cut to 13) and, when it has 8 characters or more and the window is
  // at least 4 x 4, draws the frame and the title and makes the inside the region.
  void SetFrame(std::string_view frame);
  // Redraws the top edge with the title (cut to 80) centred on it; a title that does
  // not fit between the corners, or an empty one, is not drawn.
  void SetTitle(std::string_view title);

  // Character at a 1-based frame position; 0 beyond the stored set.
  std::uint8_t FrameChar(std::size_t position) const;
  std::string_view TitleText() const { return Title; }

  std::uint8_t SavedColumn = 0;
  std::uint8_t SavedRow = 0;
  Region SavedRegion;
  std::uint8_t SavedAttr = 0;
  std::uint8_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::uint8_t Attr = 0;
  bool HasShadow = false;
  std::unique_ptr<std::uint8_t[]> Cells;  // none while nothing is saved
  BoundedString Frame{kFrameCapacity};
  std::uint8_t FrameAttr = 0;
  std::string Title;
  std::uint8_t TitleAttr = 0;
};

// The open windows, bottom first.
class WindowStack {
 public:
  WindowStack() = default;
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;

  // Opens a window (as Window's constructor) on top of the others.
  void Open(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
            std::uint8_t attribute, bool shadow, std::string_view frame,
            std::uint8_t frameAttribute, std::string_view title, std::uint8_t titleAttribute);
  // Closes the top window and takes it off; nothing on an empty stack.
  void Close();
  // Takes every window off without closing it: what they cover stays as drawn.
  void Clear() { windows_.clear(); }

  bool Empty() const { return windows_.empty(); }
  std::size_t Size() const { return windows_.size(); }
  // The top and the bottom window; nullptr on an empty stack.
  Window* Top() { return windows_.empty() ? nullptr : &windows_.back(); }
  Window* Bottom() { return windows_.empty() ? nullptr : &windows_.front(); }
  const Window* Top() const { return windows_.empty() ? nullptr : &windows_.back(); }
  const Window* Bottom() const { return windows_.empty() ? nullptr : &windows_.front(); }

 private:
  std::vector<Window> windows_;
};

// Starts the toolkit, right after ConInit: the window stack empty and the field
// editors' insert state off. Draws nothing.
void ScreenToolkitInit();
// The program's one window stack.
WindowStack& TheWindowStack();

// Opens a window on the program's stack.
void OpenWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::uint8_t attribute, bool shadow, std::string_view frame,
                std::uint8_t frameAttribute, std::string_view title,
                std::uint8_t titleAttribute);
// Closes the top window of the program's stack; nothing on an empty stack.
void CloseWindow();

// A window open for a scope: opened on the program's stack by the constructor, closed
// by the destructor. When the program ends through it (ProgramExit or another exception
// unwinding) the window stays drawn, so the final screen is the one the operator saw.
class ScopedWindow {
 public:
  ScopedWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t attribute, bool shadow, std::string_view frame,
               std::uint8_t frameAttribute, std::string_view title,
               std::uint8_t titleAttribute);
  ~ScopedWindow();
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;

 private:
  int exceptionsAtOpen_;
};

}  // namespace taltu
