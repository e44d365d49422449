// Test support of tree grids: every row's texts.
#pragma once

#include <string>
#include <vector>

#include "SuperGridCtrl.h"
#include "headless.h"

namespace grid_test {

typedef std::vector<std::string> Row;

// Every row (UTF-8), a child row's item text indented by two blanks.
inline std::vector<Row> GridRows(CSuperGridCtrl& grid) {
  std::vector<Row> out;
  auto add = [&](CSuperGridCtrl::CTreeItem* item, const char* indent) {
    CItemInfo* info = grid.GetData(item);
    Row r{indent + headless::GbkToUtf8((LPCSTR)info->GetItemText())};
    for (int i = 0; i < info->GetItemCount(); ++i) r.push_back(headless::GbkToUtf8((LPCSTR)info->GetSubItem(i)));
    out.push_back(r);
  };
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    CSuperGridCtrl::CTreeItem* root = grid.GetRootItem(i);
    add(root, "");
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) add(grid.GetNextChild(root, pos), "  ");
  }
  return out;
}

}  // namespace grid_test
