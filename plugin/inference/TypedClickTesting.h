// For tests of a window whose click takes what was typed first
// (CommitTypedValues): a table of texts typed into one control each.
#pragma once

#include <gtest/gtest.h>

#include <afxwin.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace typed_test {

struct Case {
  int control;
  const char* typed;
  const char* message;         // the window's message; nullptr: taken, no box
  std::vector<double> values;  // the members afterwards, in the order of the controls
};

// For each case: types the text into its control without committing it, runs
// the click line, and checks the message (or that no box came), the members
// (members(), in the order of controls) and what the control shows again.
inline void ExpectClickTakesTyped(CWnd& dlg, const std::function<std::string(const std::string&)>& run,
                                  const std::string& click, const std::vector<int>& controls,
                                  const std::function<std::vector<double>()>& members,
                                  const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + "=" + c.typed);
    dlg.SetDlgItemText(c.control, c.typed);
    const std::string out = run(click);
    if (c.message != nullptr) {
      EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    } else {
      EXPECT_EQ(std::string::npos, out.find('[')) << out;  // no box
    }
    EXPECT_EQ(c.values, members());
    const size_t at = size_t(std::find(controls.begin(), controls.end(), c.control) - controls.begin());
    ASSERT_LT(at, c.values.size());
    CString shown;
    dlg.GetDlgItemText(c.control, shown);
    EXPECT_EQ(c.values[at], std::atof(shown));
  }
}

}  // namespace typed_test
