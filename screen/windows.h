// Pop-up windows and the one window stack. A window saves the cells it covers (and
// those of its drop shadow) and the console state when it opens, clears itself in its
// colour, draws its frame and centred title, and makes its inside the console's active
// region; closing it puts everything back. The application only calls OpenWindow and
// CloseWindow, so windows close in the reverse order of opening.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/text.h"

namespace taltu {

// Something kept on the WindowStack. The links form a ring: Below of the bottom node is
// the top node, Above of the top node the bottom node. Only WindowStack sets them.
class StackNode {
 public:
  StackNode() = default;
  StackNode(const StackNode&) = delete;
  StackNode& operator=(const StackNode&) = delete;
  // Does nothing of its own: destroying a node only gives back its memory.
  virtual ~StackNode() = default;

  StackNode* Below() const { return below_; }
  StackNode* Above() const { return above_; }

 private:
  friend class WindowStack;
  StackNode* below_ = nullptr;
  StackNode* above_ = nullptr;
};

// A rectangle of the screen that saves what lies under it and the console state.
// Fields are public: they are the window's record, read by its owner and by tests.
class PopupWindow : public StackNode {
 public:
  PopupWindow() = default;

  // Saves the covered cells (with the shadow margin when shadowed), paints the shadow,
  // and makes the rectangle the active region, cleared in attribute. A rectangle not
  // wholly on the screen, or with x1 > x2 or y1 > y2, gives an inert window: nothing is
  // saved, shaded, drawn or cleared, and the console state stays as it is.
  void Init(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
            std::uint8_t attribute, bool shadow);
  // Puts the saved cells back (when RestoreOnClose) and restores the console state;
  // nothing when nothing is saved.
  void Done();

  // True for a window whose rectangle is on the screen; only such a window draws.
  bool OnScreen() const;
  // Size in bytes of the saved-cells buffer for this window's rectangle and shadow.
  std::size_t CellsSize() const;

  std::uint8_t SavedColumn = 0;
  std::uint8_t SavedRow = 0;
  std::uint16_t SavedRegionMin = 0;
  std::uint16_t SavedRegionMax = 0;
  std::uint8_t SavedAttr = 0;
  std::uint8_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::uint8_t Attr = 0;
  bool HasShadow = false;
  std::unique_ptr<std::uint8_t[]> Cells;  // none while nothing is saved
  bool RestoreOnClose = false;
};

inline constexpr std::size_t kFrameCapacity = 13;
inline constexpr std::size_t kTitleCapacity = 80;

// Frame character positions (1-based) within a FrameChars set.
enum FramePosition : std::size_t {
  kFrameTopLeft = 1, kFrameTopRight, kFrameBottomLeft, kFrameBottomRight,
  kFrameTop, kFrameBottom, kFrameLeft, kFrameRight, kFrameTitleOpen, kFrameTitleClose,
};

// A PopupWindow with a frame of 13 FrameChars and a centred title on its top edge.
class FramedWindow : public PopupWindow {
 public:
  FramedWindow() = default;

  // A frame or title attribute of 0 means the window's own attribute.
  void Init(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
            std::uint8_t attribute, bool shadow, std::string_view frame,
            std::uint8_t frameAttribute, std::string_view title, std::uint8_t titleAttribute);
  // Gives back the title copy, then closes as PopupWindow::Done. The object stays.
  virtual void Done();

  // Stores the set (cut to 13) and, when it has 8 characters or more and the window is
  // at least 4 x 4, draws the frame and the title and makes the inside the region.
  void SetFrame(std::string_view frame);
  // Redraws the top edge with the title (cut to 80) centred on it; a title that does
  // not fit between the corners, or an empty one, is not drawn.
  void SetTitle(std::string_view title);

  // Character at a 1-based frame position; 0 beyond the stored set.
  std::uint8_t FrameChar(std::size_t position) const;
  // The owned title copy; empty when there is none.
  std::string_view TitleText() const;

  BoundedString Frame{kFrameCapacity};
  std::uint8_t FrameAttr = 0;
  // Length-prefixed copy on the heap: exactly its length + 1 bytes.
  std::unique_ptr<std::uint8_t[]> Title;
  std::uint8_t TitleAttr = 0;
};

// The stack of open windows; it owns its nodes.
class WindowStack {
 public:
  WindowStack() = default;
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;
  ~WindowStack() { Done(); }

  // Makes the stack empty (nodes still on it are destroyed without closing them).
  void Init() { Done(); }
  void Push(std::unique_ptr<StackNode> node);
  // Unlinks the top node and destroys it; nothing on an empty stack.
  void Pop();
  // Pops until the stack is empty.
  void Done();

  StackNode* Bottom() const { return bottom_; }
  StackNode* Top() const { return top_; }
  bool Empty() const { return top_ == nullptr; }

 private:
  StackNode* bottom_ = nullptr;
  StackNode* top_ = nullptr;
};

// Starts the toolkit, right after ConInit: chooses the video segment by the adapter
// type and makes the window stack empty. Draws nothing.
void ScreenToolkitInit();
// The program's one window stack.
WindowStack& TheWindowStack();

// Opens a FramedWindow and pushes it. The frame is cut to 13 characters, the title to 80.
// Out of memory ends the program with run-time error 203.
void OpenWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::uint8_t attribute, bool shadow, std::string_view frame,
                std::uint8_t frameAttribute, std::string_view title,
                std::uint8_t titleAttribute);
// Closes the top window (Done, then Pop); nothing on an empty stack.
void CloseWindow();

}  // namespace taltu
