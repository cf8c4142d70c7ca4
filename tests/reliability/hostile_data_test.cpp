// Hostile user data: names, cities and comments holding escape sequences, control bytes
// and bytes above 127. They stand on the PC screen as the bytes they are, and the
// terminal renderer sends each as its glyph, never as a control sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/terminal_caps.h"
#include "tests/app/app_fixture.h"
#include "tests/fuzz/render_caps.h"
#include "tests/support/terminal_model.h"
#include "userbase/fixed_text.h"

namespace taltu::testing {
namespace {

using namespace std::string_literals;

// Each field is shown with blanks trimmed at both ends, so none starts or ends with one.
const std::string kName = "\x1b[2J\x07\r\n\x9b" "31m\xff\x00X\x1b" "c"s;
const std::string kCity = "\x1b]0;owned\x07\x0e\x0f\x7f\x1b[?25l"s;
const std::string kComment1 = "\x1bP+q\x1b\\\x90\x9c\x1b[6n\x05\x08\x09\x0b\x0c\x1b[5;1H!"s;
std::string Comment2() {
  std::string s;
  for (int b = 0x80; b < 0x80 + 30; ++b) s += static_cast<char>(b);
  return s;
}

// Shows every presented screen through renderers of several terminal kinds, and
// replays their output in the strict terminal model.
class RenderingBackend : public ScriptedBackend {
 public:
  RenderingBackend() {
    std::vector<RenderOptions> kinds;
    for (int variant = 0; variant < 3; ++variant) {
      kinds.push_back({true, false, fuzz::RenderCapsVariant(variant)});
      kinds.push_back({false, false, fuzz::RenderCapsVariant(variant)});
    }
    for (const char* term : {"xterm-256color", "linux", "screen-256color", "vt100"}) {
      TerminalCaps caps = LoadTerminalCaps(term);
      if (!caps.known) continue;
      kinds.push_back({true, !caps.colour, caps});
      kinds.push_back({false, !caps.colour, caps});
    }
    for (const RenderOptions& o : kinds) {
      renderers.emplace_back(o);
      models.emplace_back(o);
    }
  }

  void Present(const ScreenMemory& cells, int column, int row, CursorStyle shape) override {
    ScriptedBackend::Present(cells, column, row, shape);
    for (std::size_t i = 0; i < renderers.size(); ++i) Check(i, renderers[i].Render(cells, column, row, shape), cells);
  }
  void Finish(const ScreenMemory& cells) override {
    ScriptedBackend::Finish(cells);
    for (std::size_t i = 0; i < renderers.size(); ++i) Check(i, renderers[i].Finish(cells), cells);
  }

  std::vector<std::string> problems;
  std::size_t bytesChecked = 0;
  std::vector<ScreenRenderer> renderers;

 private:
  void Check(std::size_t i, const std::string& out, const ScreenMemory& cells) {
    bytesChecked += out.size();
    std::string problem = models[i].Consume(out);
    if (problem.empty()) problem = models[i].CompareScreen(cells);
    if (!problem.empty()) problems.push_back("renderer " + std::to_string(i) + ": " + problem);
  }
  std::vector<fuzz::TerminalModel> models;
};

class HostileData : public AppTest {};

TEST_F(HostileData, ShowsAsGlyphsAndNeverReachesTheTerminalAsControl) {
  SampleBoard b = TypicalBoard();
  SetText(b.users[0].UserName, kName);
  SetText(b.users[0].City, kCity);
  SetText(b.users[0].Comment1, kComment1);
  SetText(b.users[0].Comment2, Comment2());
  Write(b);

  RenderingBackend rendering;
  rendering.Feed({' '});
  std::string recordScreen;
  std::string notFound;
  int step = 0;
  rendering.onKeyWait = [&] {
    if (rendering.KeysLeft() > 0) return;
    switch (step++) {
      case 0:
        recordScreen = ScreenFrame();
        // Find User on hostile bytes: the "not found" notice shows them.
        rendering.Feed({KeyAltF});
        rendering.FeedText("\x9b" "31M\xff\x7f");
        rendering.Feed({KeyEnter});
        break;
      case 1:
        notFound = ScreenFrame();
        rendering.Feed({KeyEsc, KeyAltL});
        rendering.FeedText("\x90\x9c");
        rendering.Feed({KeyEnter});
        break;
      default:
        rendering.Feed({KeyEsc});
        break;
    }
  };
  EXPECT_EQ(RunProgram({dir.string()}, rendering), 0);

  // On the PC screen: every byte as a cell, nothing acted on.
  for (const std::string& field : {kName, kCity, kComment1, Comment2()}) {
    EXPECT_NE(recordScreen.find(field), std::string::npos) << ::testing::PrintToString(field);
  }
  EXPECT_NE(recordScreen.find("Name        : "), std::string::npos);
  EXPECT_NE(notFound.find(" not found!"), std::string::npos) << notFound;
  // Through every renderer: only its own sequences and glyphs.
  EXPECT_GT(rendering.bytesChecked, 0u);
  EXPECT_TRUE(rendering.problems.empty()) << rendering.problems.front();
  EXPECT_EQ(Inf(), infBefore);
}

}  // namespace
}  // namespace taltu::testing
