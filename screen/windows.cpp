/*
 * Draws pop-up windows straight over the console's cells and undoes them again. Opening a window
 * copies the cells it will cover, paints the shadow, narrows the active region and then draws the
 * frame and title; closing runs from that copy. A copy holds whatever earlier windows had drawn,
 * so windows must come off in reverse order, which the single stack shared by the free functions
 * and ScopedWindow sees to. Destroying a Window restores nothing: only Close does.
 */
#include "screen/windows.h"

#include <exception>
#include <new>
#include <source_location>
#include <utility>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/cells.h"
#include "screen/text_field.h"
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
    // With the count at 2, two requests succeed (2, 1, 0) and the third throws. The count goes
    // back to -1 before the throw, so requests after the failed one are served normally.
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

std::string CopyTitle(std::string_view title) {
  return WindowAllocate([&] { return std::string(title); }, "a window title");
}

}  // namespace

// ---- Window ----

bool Window::OnScreen() const {
  return X1 >= 1 && X1 <= X2 && X2 <= kScreenColumns && Y1 >= 1 && Y1 <= Y2 &&
         Y2 <= kScreenRows;
}

// A cell takes two bytes, character and attribute, and a shadow adds one row and two columns. A 10
// by 4 window needs 4 * 10 * 2 = 80 bytes, or 5 * 12 * 2 = 120 with its shadow. This has to match
// the rectangle given to SaveRegion and RestoreRegion. An inverted rectangle would wrap to a huge
// size, so call it only for a window that is on screen.
std::size_t Window::CellsSize() const {
  const std::size_t margin = HasShadow ? 1 : 0;
  return (static_cast<std::size_t>(Y2 - Y1 + 1) + margin) *
         (static_cast<std::size_t>(X2 - X1 + 1) + 2 * margin) * 2;
}

Window::Window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t attribute, bool shadow, std::string_view frame,
               std::uint8_t frameAttribute, std::string_view title,
               std::uint8_t titleAttribute)
    : SavedColumn(ConColumn()),
      SavedRow(ConRow()),
      SavedRegion(ConRegion()),
      SavedAttr(ConAttr),
      X1(x1), Y1(y1), X2(x2), Y2(y2),
      Attr(attribute),
      HasShadow(shadow) {
  // A shadow would leave the screen.
  if (X2 == kScreenColumns - 1 || X2 == kScreenColumns || Y2 == kScreenRows) HasShadow = false;
  if (OnScreen()) {
    Cells = WindowAllocate([&] { return std::make_unique<std::uint8_t[]>(CellsSize()); },
                           "a window's saved cells");
    const std::span<std::uint8_t> cells(Cells.get(), CellsSize());
    // The cells are saved before the shadow is painted; the other way round, closing would put the
    // shadow back on the screen.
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
  FrameAttr = frameAttribute != 0 ? frameAttribute : Attr;
  TitleAttr = titleAttribute != 0 ? titleAttribute : Attr;
  // The title and both attributes must be set before SetFrame, which reads them while drawing.
  Title = CopyTitle(title.substr(0, kTitleCapacity));
  SetFrame(frame);
}

void Window::Close() {
  // Cells doubles as the mark of an open window: it is null for an inert, closed or moved-from
  // one.
  if (!Cells) return;
  const std::span<const std::uint8_t> cells(Cells.get(), CellsSize());
  if (HasShadow) {
    RestoreRegion(X1, Y1, static_cast<std::uint8_t>(X2 + 2), static_cast<std::uint8_t>(Y2 + 1),
                  cells);
  } else {
    RestoreRegion(X1, Y1, X2, Y2, cells);
  }
  Cells.reset();

  ConAttr = SavedAttr;
  // The region goes back before the cursor, because the saved column and row count from that
  // region's corner.
  ConSetRegion(SavedRegion);
  ConMoveTo(SavedColumn, SavedRow);
}

std::uint8_t Window::FrameChar(std::size_t position) const {
  // Position 0 has to be caught here, since position - 1 is unsigned and would wrap.
  if (position < 1 || position > Frame.Length()) return 0;
  return static_cast<std::uint8_t>(Frame[position - 1]);
}

void Window::SetFrame(std::string_view frame) {
  Frame = frame;
  // The set is stored even when nothing is drawn. Eight characters cover the corners and edges,
  // and a difference of 3 means four columns or rows. On this early return the region stays as it
  // was.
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
  // This also draws the top edge, which the loops above leave out.
  SetTitle(title);

  ConSetRegion(static_cast<std::uint8_t>(X1 + 1), static_cast<std::uint8_t>(Y1 + 1),
               static_cast<std::uint8_t>(X2 - 1), static_cast<std::uint8_t>(Y2 - 1));
}

void Window::SetTitle(std::string_view title) {
  const BoundedString t(kTitleCapacity, title);
  if (OnScreen()) {
    // The whole edge is redrawn first, so nothing of a longer earlier title remains.
    for (int column = X1 + 1; column <= X2 - 1; ++column) {
      PutCell(static_cast<std::uint8_t>(column), Y1, FrameChar(kFrameTop), FrameAttr);
    }
    const int length = static_cast<int>(t.Length());
    // For columns 10 to 30 and a title of 5, pad is (20 - 5) / 2 = 7: the opening character lands
    // on 17, the text on 18 to 22 and the closing one on 23.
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
  // Kept even if it was not drawn, so a later SetFrame can draw it.
  Title = CopyTitle(t.View());
}

// ---- WindowStack ----

void WindowStack::Open(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                       std::uint8_t attribute, bool shadow, std::string_view frame,
                       std::uint8_t frameAttribute, std::string_view title,
                       std::uint8_t titleAttribute) {
  // Room first, so that a window that could not join the stack is never drawn.
  WindowAllocate([&] { windows_.reserve(windows_.size() + 1); }, "a window");
  Window window(x1, y1, x2, y2, attribute, shadow, frame, frameAttribute, title, titleAttribute);
  // The room reserved above means this push does not reallocate.
  windows_.push_back(std::move(window));
}

void WindowStack::Close() {
  if (windows_.empty()) return;
  // Popping alone would leave the window on the screen.
  windows_.back().Close();
  windows_.pop_back();
}

// ---- The toolkit ----

void ScreenToolkitInit() {
  g_windowStack.Clear();
  SetInsertMode(false);
}

WindowStack& TheWindowStack() { return g_windowStack; }

void OpenWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::uint8_t attribute, bool shadow, std::string_view frame,
                std::uint8_t frameAttribute, std::string_view title,
                std::uint8_t titleAttribute) {
  g_windowStack.Open(x1, y1, x2, y2, attribute, shadow, frame, frameAttribute, title,
                     titleAttribute);
}

void CloseWindow() { g_windowStack.Close(); }

ScopedWindow::ScopedWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                           std::uint8_t attribute, bool shadow, std::string_view frame,
                           std::uint8_t frameAttribute, std::string_view title,
                           std::uint8_t titleAttribute)
    : exceptionsAtOpen_(std::uncaught_exceptions()) {
  OpenWindow(x1, y1, x2, y2, attribute, shadow, frame, frameAttribute, title, titleAttribute);
}

ScopedWindow::~ScopedWindow() {
  // Comparing counts, not just testing for an exception in flight, lets a window opened during
  // unwinding still close: 1 at opening and 1 here. With 0 at opening and 1 here, the window stays
  // both drawn and on the stack.
  if (std::uncaught_exceptions() == exceptionsAtOpen_) CloseWindow();
}

}  // namespace taltu
