// One keystroke: PgDn from one user to the next, through the whole program and the
// terminal renderer, from the key to the output written out. Also the bytes written
// against the least that brings the terminal to the new screen.
//
//   bench_keystroke DIR [--keys N]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/bench_common.h"
#include "platform/console_backend.h"
#include "platform/cp437_utf8.h"
#include "platform/files.h"
#include "platform/terminal/attribute_style.h"
#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/terminal_caps.h"

namespace {

using namespace taltu;
using namespace taltu::bench;

std::string Glyph(std::uint8_t byte) {
  std::string g;
  AppendUtf8(g, Cp437ToUnicode(byte));
  return g;
}

std::size_t Digits(int n) { return std::to_string(n).size(); }

// The least output that turns the terminal from screen `before` (cursor at
// (fromColumn, fromRow)) into `after` with the cursor at (column, row): every changed
// cell's glyph, the attribute changes as SGR, and for each gap the cheapest of an
// absolute move, a move forward on the row, or sending the unchanged cells again when
// they are in the attribute already set. After column 80 only an absolute move is safe
// (terminals differ in how they wrap). The attribute set stays known from frame to frame.
class LeastOutput {
 public:
  std::size_t Bytes(const ScreenMemory& before, const ScreenMemory& after, int fromColumn, int fromRow, int column,
                    int row) {
    std::size_t bytes = 0;
    int curColumn = fromColumn, curRow = fromRow;
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        const std::size_t i = CellOffset(c, r);
        if (before[i] == after[i] && before[i + 1] == after[i + 1]) continue;
        if (curRow != r || curColumn != c) {
          std::size_t move = MoveBytes(curColumn, curRow, c, r);
          if (curRow == r && curColumn > 0 && curColumn < c) {
            std::size_t resend = 0;
            bool sameStyle = styleKnown_;
            for (int k = curColumn; k < c && sameStyle; ++k) {
              sameStyle = StyleForAttribute(after[CellOffset(k, r) + 1], false) == style_;
              resend += Glyph(after[CellOffset(k, r)]).size();
            }
            if (sameStyle) move = std::min(move, resend);
          }
          bytes += move;
        }
        const TerminalStyle want = StyleForAttribute(after[i + 1], false);
        if (!styleKnown_ || !(want == style_)) {
          bytes += SgrTransition(styleKnown_ ? &style_ : nullptr, want).size();
          style_ = want;
          styleKnown_ = true;
        }
        bytes += Glyph(after[i]).size();
        curColumn = c == kScreenColumns ? 0 : c + 1;
        curRow = c == kScreenColumns ? 0 : r;
      }
    }
    if (curColumn != column || curRow != row) bytes += MoveBytes(curColumn, curRow, column, row);
    return bytes;
  }

  // The shortest cursor move: absolute (ESC [ H at the top left), or from a known
  // position a carriage return, CR LF to the next row, or forward or back on the row.
  static std::size_t MoveBytes(int fromColumn, int fromRow, int column, int row) {
    std::size_t best = column == 1 && row == 1 ? 3 : 4 + Digits(row) + Digits(column);
    if (fromColumn == 0) return best;
    if (row == fromRow) {
      const int gap = column > fromColumn ? column - fromColumn : fromColumn - column;
      best = std::min<std::size_t>(best, gap == 1 ? 3 : 3 + Digits(gap));
      if (column == 1) best = 1;
    } else if (row == fromRow + 1 && column == 1) {
      best = std::min<std::size_t>(best, 2);
    }
    return best;
  }

 private:
  bool styleKnown_ = false;
  TerminalStyle style_;
};

// The terminal backend's display side as it is (renderer, one write per present), over
// /dev/null; keys from a list.
class BenchBackend : public ConsoleBackend {
 public:
  explicit BenchBackend(std::vector<KeyCode> keys)
      : keys_(std::move(keys)), renderer_(Options()), out_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  ~BenchBackend() override { ::close(out_); }

  static RenderOptions Options() {
    RenderOptions options;
    options.utf8 = true;
    options.caps = LoadTerminalCaps("xterm-256color");
    return options;
  }

  bool WriteLineModeText(std::string_view) override { return true; }
  void EnterScreenMode() override { renderer_.Invalidate(); }
  void Present(const ScreenMemory& cells, int column, int row, CursorStyle shape) override {
    const std::string out = renderer_.Render(cells, column, row, shape);
    if (!measuring_) least_.Bytes(shown_, cells, column_, row_, column, row);  // keeps its attribute in step
    if (!out.empty() && ::write(out_, out.data(), out.size()) < 0) std::abort();
    frameBytes_ += out.size();
    shown_ = cells;
    column_ = column;
    row_ = row;
  }
  KeyInput ReadKey() override {
    const auto now = Clock::now();
    if (measuring_) {
      micros.push_back(Microseconds(now - keyTime_));
      bytes.push_back(frameBytes_);
      minimum.push_back(least_.Bytes(keyScreen_, shown_, keyColumn_, keyRow_, column_, row_));
      measuring_ = false;
    }
    if (next_ >= keys_.size()) return {KeyInput::Kind::Hangup, 0};
    const KeyCode key = keys_[next_++];
    if (key == KeyPgDn && next_ > 2) {  // the first PgDn only leaves user 1
      measuring_ = true;
      keyScreen_ = shown_;
      keyColumn_ = column_;
      keyRow_ = row_;
      frameBytes_ = 0;
      keyTime_ = Clock::now();
    }
    return {KeyInput::Kind::Key, key};
  }
  void ToneOn(std::uint16_t) override {}
  void ToneOff() override {}
  void Pause(std::uint16_t) override {}
  bool IsMono() const override { return false; }
  void Finish(const ScreenMemory&) override {}

  // A full repaint of the screen last shown, timed, with its size.
  std::pair<double, std::size_t> FullRepaint() {
    constexpr int kRounds = 200;
    std::size_t size = 0;
    const auto start = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
      renderer_.Invalidate();
      const std::string out = renderer_.Render(shown_, column_, row_, CursorStyle::Normal);
      if (::write(out_, out.data(), out.size()) < 0) std::abort();
      size = out.size();
    }
    return {Microseconds(Clock::now() - start) / kRounds, size};
  }

  std::vector<double> micros;
  std::vector<std::size_t> bytes, minimum;

 private:
  std::vector<KeyCode> keys_;
  std::size_t next_ = 0;
  ScreenRenderer renderer_;
  int out_;
  ScreenMemory shown_{};
  int column_ = 1, row_ = 1;
  bool measuring_ = false;
  Clock::time_point keyTime_;
  ScreenMemory keyScreen_{};
  int keyColumn_ = 1, keyRow_ = 1;
  std::size_t frameBytes_ = 0;
  LeastOutput least_;
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_keystroke DIR [--keys N]\n");
    return 2;
  }
  int count = 2000;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--keys") count = std::atoi(argv[i + 1]);
  }
  std::vector<KeyCode> keys = {' '};
  for (int k = 0; k < count + 1; ++k) keys.push_back(KeyPgDn);
  keys.push_back(KeyEsc);
  BenchBackend backend(keys);
  const int code = RunProgram({argv[1]}, backend);
  if (code != 0 || backend.micros.size() != static_cast<std::size_t>(count)) {
    std::fprintf(stderr, "bench_keystroke: exit %d after %zu keys\n", code, backend.micros.size());
    return 1;
  }
  std::size_t sent = 0, least = 0;
  for (std::size_t i = 0; i < backend.bytes.size(); ++i) {
    sent += backend.bytes[i];
    least += backend.minimum[i];
  }
  const double median = Median(backend.micros);
  const auto [repaintUs, repaintBytes] = backend.FullRepaint();
  const double perKey = static_cast<double>(sent) / count, leastPerKey = static_cast<double>(least) / count;
  const double ratio = static_cast<double>(sent) / static_cast<double>(least);
  Row("PgDn, key to output written", Fixed(median, 1) + " us median, " + Fixed(Percentile(backend.micros, 0.99), 1) + " us p99",
      "full repaint " + Fixed(repaintUs, 1) + " us", "under 100 us", Verdict(median < 100));
  Row("PgDn, bytes to the terminal", Fixed(perKey, 0) + " bytes", "minimum " + Fixed(leastPerKey, 0) + " bytes (" +
      Fixed(ratio, 2) + "x); full repaint " + std::to_string(repaintBytes), "at most 1.2x", Verdict(ratio <= 1.2));
  return 0;
}
