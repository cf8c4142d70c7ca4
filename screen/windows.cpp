#include "screen/windows.h"

#include <algorithm>
#include <new>
#include <source_location>
#include <utility>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/cells.h"
#include "screen/window_allocation.h"

namespace taltu {

int WindowAllocationsBeforeFailure = -1;

namespace {

WindowStack g_windowStack;

// Every heap request of a window goes through here, so that running out of memory ends
// the program with the run-time error report instead of an unhandled exception.
template <typename Make>
auto WindowAllocate(Make make, std::string_view what,
                    const std::source_location& site = std::source_location::current()) {
  try {
    if (WindowAllocationsBeforeFailure == 0) {
      WindowAllocationsBeforeFailure = -1;
      throw std::bad_alloc();
    }
    if (WindowAllocationsBeforeFailure > 0) --WindowAllocationsBeforeFailure;
    return make();
  } catch (const std::bad_alloc&) {
    RunError(kErrOutOfMemory, "out of memory for " + std::string(what), site);
  }
}

std::unique_ptr<std::uint8_t[]> CopyTitle(std::string_view title) {
  return WindowAllocate(
      [&] {
        auto copy = std::make_unique<std::uint8_t[]>(title.size() + 1);
        copy[0] = static_cast<std::uint8_t>(title.size());
        std::copy(title.begin(), title.end(), copy.get() + 1);
        return copy;
      },
      "a window title");
}

}  // namespace

// ---- PopupWindow ----

bool PopupWindow::OnScreen() const {
  return X1 >= 1 && X1 <= X2 && X2 <= kScreenColumns && Y1 >= 1 && Y1 <= Y2 &&
         Y2 <= kScreenRows;
}

std::size_t PopupWindow::CellsSize() const {
  const std::size_t margin = HasShadow ? 1 : 0;
  return (static_cast<std::size_t>(Y2 - Y1 + 1) + margin) *
         (static_cast<std::size_t>(X2 - X1 + 1) + 2 * margin) * 2;
}

void PopupWindow::Init(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                       std::uint8_t attribute, bool shadow) {
  SavedColumn = ConColumn();
  SavedRow = ConRow();
  SavedRegionMin = ConRegionMin;
  SavedRegionMax = ConRegionMax;
  SavedAttr = ConAttr;

  X1 = x1;
  Y1 = y1;
  X2 = x2;
  Y2 = y2;
  Attr = attribute;
  HasShadow = shadow;
  Cells.reset();
  RestoreOnClose = true;

  // A shadow would leave the screen.
  if (X2 == kScreenColumns - 1 || X2 == kScreenColumns || Y2 == kScreenRows) HasShadow = false;
  if (!OnScreen()) return;  // inert

  Cells = WindowAllocate([&] { return std::make_unique<std::uint8_t[]>(CellsSize()); },
                         "a window's saved cells");
  const std::span<std::uint8_t> cells(Cells.get(), CellsSize());
  if (HasShadow) {
    SaveRegion(X1, Y1, static_cast<std::uint8_t>(X2 + 2), static_cast<std::uint8_t>(Y2 + 1),
               cells);
    PaintShadow(X1, Y1, X2, Y2);
  } else {
    SaveRegion(X1, Y1, X2, Y2, cells);
  }

  ConSetRegion(X1, Y1, X2, Y2);
  ConAttr = Attr;
  ConMoveTo(1, 1);
  ConClearRegion();
}

void PopupWindow::Done() {
  if (!Cells) return;
  if (RestoreOnClose) {
    const std::span<const std::uint8_t> cells(Cells.get(), CellsSize());
    if (HasShadow) {
      RestoreRegion(X1, Y1, static_cast<std::uint8_t>(X2 + 2),
                    static_cast<std::uint8_t>(Y2 + 1), cells);
    } else {
      RestoreRegion(X1, Y1, X2, Y2, cells);
    }
  }
  Cells.reset();

  ConAttr = SavedAttr;
  // Stored directly: the saved pair was valid when taken and needs no check.
  ConRegionMin = SavedRegionMin;
  ConRegionMax = SavedRegionMax;
  ConMoveTo(SavedColumn, SavedRow);
}

// ---- FramedWindow ----

void FramedWindow::Init(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                        std::uint8_t attribute, bool shadow, std::string_view frame,
                        std::uint8_t frameAttribute, std::string_view title,
                        std::uint8_t titleAttribute) {
  PopupWindow::Init(x1, y1, x2, y2, attribute, shadow);
  FrameAttr = frameAttribute != 0 ? frameAttribute : Attr;
  TitleAttr = titleAttribute != 0 ? titleAttribute : Attr;
  Title = CopyTitle(title.substr(0, kTitleCapacity));
  SetFrame(frame);
}

void FramedWindow::Done() {
  Title.reset();
  PopupWindow::Done();
}

std::uint8_t FramedWindow::FrameChar(std::size_t position) const {
  if (position < 1 || position > Frame.Length()) return 0;
  return static_cast<std::uint8_t>(Frame[position - 1]);
}

std::string_view FramedWindow::TitleText() const {
  if (!Title) return {};
  return {reinterpret_cast<const char*>(Title.get() + 1), Title[0]};
}

void FramedWindow::SetFrame(std::string_view frame) {
  Frame = frame;
  if (Frame.Length() < 8 || X2 - X1 < 3 || Y2 - Y1 < 3 || !OnScreen()) return;

  PutCell(X1, Y1, FrameChar(kFrameTopLeft), FrameAttr);
  PutCell(X2, Y1, FrameChar(kFrameTopRight), FrameAttr);
  PutCell(X1, Y2, FrameChar(kFrameBottomLeft), FrameAttr);
  PutCell(X2, Y2, FrameChar(kFrameBottomRight), FrameAttr);
  for (int column = X1 + 1; column <= X2 - 1; ++column) {
    PutCell(static_cast<std::uint8_t>(column), Y2, FrameChar(kFrameBottom), FrameAttr);
  }
  for (int row = Y1 + 1; row <= Y2 - 1; ++row) {
    PutCell(X1, static_cast<std::uint8_t>(row), FrameChar(kFrameLeft), FrameAttr);
    PutCell(X2, static_cast<std::uint8_t>(row), FrameChar(kFrameRight), FrameAttr);
  }

  // SetTitle replaces the copy it is given, so it gets a copy of its own.
  const BoundedString title(kTitleCapacity, TitleText());
  SetTitle(title);

  ConSetRegion(static_cast<std::uint8_t>(X1 + 1), static_cast<std::uint8_t>(Y1 + 1),
               static_cast<std::uint8_t>(X2 - 1), static_cast<std::uint8_t>(Y2 - 1));
}

void FramedWindow::SetTitle(std::string_view title) {
  const BoundedString t(kTitleCapacity, title);
  if (OnScreen()) {
    for (int column = X1 + 1; column <= X2 - 1; ++column) {
      PutCell(static_cast<std::uint8_t>(column), Y1, FrameChar(kFrameTop), FrameAttr);
    }
    const int length = static_cast<int>(t.Length());
    const int pad = (X2 - X1 - length) / 2;  // truncates toward zero, as intended
    if (pad >= 1 && length > 0) {
      PutCell(static_cast<std::uint8_t>(X1 + pad), Y1, FrameChar(kFrameTitleOpen), FrameAttr);
      PutCell(static_cast<std::uint8_t>(X1 + pad + length + 1), Y1,
              FrameChar(kFrameTitleClose), FrameAttr);
      for (int i = 1; i <= length; ++i) {
        PutCell(static_cast<std::uint8_t>(X1 + pad + i), Y1,
                static_cast<std::uint8_t>(t[static_cast<std::size_t>(i - 1)]), TitleAttr);
      }
    }
  }
  Title = CopyTitle(t.View());
}

// ---- WindowStack ----

void WindowStack::Push(std::unique_ptr<StackNode> node) {
  StackNode* n = node.release();  // owned by the ring from here on
  if (top_ == nullptr) {
    n->below_ = n;
    n->above_ = n;
    bottom_ = n;
  } else {
    n->above_ = bottom_;
    n->below_ = top_;
    bottom_->below_ = n;
    top_->above_ = n;
  }
  top_ = n;
}

void WindowStack::Pop() {
  if (top_ == nullptr) return;
  std::unique_ptr<StackNode> t(top_);
  if (top_->below_ == top_) {
    bottom_ = nullptr;
    top_ = nullptr;
  } else {
    t->above_->below_ = t->below_;
    t->below_->above_ = t->above_;
    top_ = t->below_;
  }
}

void WindowStack::Done() {
  while (top_ != nullptr) Pop();
}

// ---- The toolkit ----

void ScreenToolkitInit() {
  SelectVideoSegment(VideoSegment());
  g_windowStack.Init();
}

WindowStack& TheWindowStack() { return g_windowStack; }

void OpenWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::uint8_t attribute, bool shadow, std::string_view frame,
                std::uint8_t frameAttribute, std::string_view title,
                std::uint8_t titleAttribute) {
  auto window = WindowAllocate([] { return std::make_unique<FramedWindow>(); }, "a window");
  window->Init(x1, y1, x2, y2, attribute, shadow, frame, frameAttribute, title,
               titleAttribute);
  g_windowStack.Push(std::move(window));
}

void CloseWindow() {
  StackNode* top = g_windowStack.Top();
  if (top == nullptr) return;
  if (auto* framed = dynamic_cast<FramedWindow*>(top)) {
    framed->Done();
  } else if (auto* popup = dynamic_cast<PopupWindow*>(top)) {
    popup->Done();
  }
  g_windowStack.Pop();
}

}  // namespace taltu
