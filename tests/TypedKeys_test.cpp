// Keys typed one by one into an edit: after each key the edit shows the text
// before it with that key in place of the selection and the caret after it,
// or the key is refused, told in a box, and the text and caret are those
// before the key. So the whole value typed is shown, or a refusal was told:
// an edit never turns typed digits into another number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "TypedFieldsSupport.h"

namespace {

using namespace typed;

struct Opening {
  const char* name;
  const char* title;                // the window's name in scripts
  std::vector<std::string> lines;   // after the samples' preamble
  const char* sample;               // or a sample's lines up to the first one equal to upTo
  const char* upTo;
};

struct KeysCase {
  const Opening* window;
  int field;
  const char* typed;
};

const Opening kWindowDefine = {"window_define", "CWinDefineDlg", {"WINDEFINE", ""}, nullptr, nullptr};
const Opening kPanel = {"panel", "Ctamberdlg", {"@dlg Ctamberdlg check 439 1"}, nullptr, nullptr};
const Opening kColorTable = {"color_table", "CColorTableDlg", {"calvolume", "@dlg CEnvelopeDlg click 649"}, nullptr,
                             nullptr};
const Opening kPlotRatio = {"plot_ratio", "CPlotRatioDlg",
                            {"@dlg CEnvelopeDlg choose 530 #0", "@dlg CEnvelopeDlg click 546"},
                            "samples/envelope.scr", "@timer"};

const KeysCase kCases[] = {
    {&kWindowDefine, 215, "1.5"},   {&kWindowDefine, 215, "1.05"}, {&kWindowDefine, 215, "1000.001"},
    {&kPanel, 268, "1.05"},         {&kPanel, 268, "12.5"},
    {&kColorTable, 590, "-0.5"},    {&kColorTable, 590, "1e308"},
    {&kPlotRatio, 551, "0.099"},
};

std::vector<std::string> Opened(const Opening& o) {
  std::vector<std::string> lines;
  if (o.sample) {
    lines = ReadLines(SourceFile(o.sample));
    auto end = std::find(lines.begin(), lines.end(), o.upTo);
    EXPECT_NE(lines.end(), end) << o.sample;
    if (end != lines.end()) lines.erase(end + 1, lines.end());
  } else {
    for (const std::string& line : ReadLines(SourceFile("samples/single-point.scr"))) {
      if (line == "spfx") break;
      lines.push_back(line);
    }
  }
  lines.insert(lines.end(), o.lines.begin(), o.lines.end());
  return lines;
}

// The text and selection after a marker: the edit's text, and its selection
// (the whole text when the edit has not the focus: a key typed into it
// selects the whole text first, as Tab does).
struct State {
  std::string text;
  int selStart = 0, selEnd = 0;
  std::vector<std::string> boxes;
};

State StateAt(const std::string& output, int marker, const Opening& o, int field) {
  State s;
  const std::string part = Between(output, marker);
  const std::vector<Control> controls = Dump(part, o.title);
  const Control* c = Find(controls, field);
  s.text = c ? c->text : "<no field>";
  const Focus f = FocusOf(part, o.title);
  if (f.id == field) {
    s.selStart = std::min(f.selStart, f.selEnd);
    s.selEnd = std::max(f.selStart, f.selEnd);
  } else {
    s.selStart = 0;
    s.selEnd = GbkLength(s.text);
  }
  s.boxes = Boxes(part);
  return s;
}

TEST(TypedKeys, EachKeyShowsInTheEditOrIsToldAndUndone) {
  std::vector<const Opening*> openings;
  for (const KeysCase& c : kCases)
    if (std::find(openings.begin(), openings.end(), c.window) == openings.end()) openings.push_back(c.window);
  for (const Opening* o : openings) {
    // Each case: the focus moved off the field, then a marker, the state and
    // a key at a time, each followed by a marker and the state.
    std::vector<std::string> script = Opened(*o);
    const std::string prefix = std::string("@dlg ") + o->title + " ";
    int marker = 0;
    std::vector<std::pair<const KeysCase*, int>> first;  // each case's first marker
    for (const KeysCase& c : kCases) {
      if (c.window != o) continue;
      const std::string id = std::to_string(c.field);
      script.push_back(prefix + "key tab " + id);
      first.push_back({&c, marker});
      script.push_back(Marker(marker++));
      script.push_back(prefix + "dump");
      script.push_back(prefix + "focus");
      for (const char* key = c.typed; *key; ++key) {
        script.push_back(Marker(marker++));
        script.push_back(prefix + "type " + id + " \"" + std::string(1, *key) + "\"");
        script.push_back(prefix + "dump");
        script.push_back(prefix + "focus");
      }
    }
    script.push_back(Marker(marker));
    const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});

    for (const auto& f : first) {
      const KeysCase& c = *f.first;
      SCOPED_TRACE(std::string(o->name) + " " + std::to_string(c.field) + " \"" + c.typed + "\"");
      State before = StateAt(run.output, f.second, *o, c.field);
      bool refused = false;
      int k = f.second + 1;
      std::string keys;
      for (const char* key = c.typed; *key; ++key, ++k) {
        const State after = StateAt(run.output, k, *o, c.field);
        keys += *key;
        std::string expected = before.text;
        expected.replace(before.selStart, before.selEnd - before.selStart, 1, *key);
        if (after.boxes.empty()) {
          EXPECT_EQ(expected, after.text) << "after the keys \"" << keys << "\", no box";
          EXPECT_EQ(before.selStart + 1, after.selStart) << "the caret after the keys \"" << keys << "\"";
          EXPECT_EQ(after.selStart, after.selEnd) << "after the keys \"" << keys << "\"";
        } else {
          refused = true;
          EXPECT_EQ(1u, after.boxes.size()) << "after the keys \"" << keys << "\"";
          EXPECT_EQ(before.text, after.text) << "the key '" << *key << "' was told: the text goes back";
          EXPECT_EQ(before.selStart, after.selStart) << "the key '" << *key << "' was told: the caret goes back";
          EXPECT_EQ(before.selEnd, after.selEnd) << "the key '" << *key << "' was told: the caret goes back";
        }
        before = after;
      }
      if (!refused) {
        EXPECT_EQ(c.typed, before.text) << "every key taken";
      }
    }
  }
}

}  // namespace
