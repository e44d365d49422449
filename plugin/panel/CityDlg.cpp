/*
 * Runs the city picker and its entry dialog, moving cities between lines of a text file, items of
 * a tree and the checked numbers given to the panel. Opening loads the file into the tree, or a
 * built-in list when that fails. Adding, editing and deleting change the tree and set m_bChanged;
 * OK writes a changed tree and then hands over the selected city. The entry returns its text
 * through m_strNewCityEntry of the main dialog, which the picker empties beforehand. ReadCityText
 * judges both what the entry may return and what the picker hands over, so the two agree.
 */
#include "CityDlg.h"

#include "Refusal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FileBeside.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "radove60.h"

namespace {

const AFX_DLGITEM kCityItems[] = {
    DLG_CONTROL("", CCityDlg::IDC_TREE, WC_TREEVIEW,
                WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                6, 6, 150, 180),
    DLG_PUSHBUTTON("添加", CCityDlg::ID_CITY_ADD, 162, 6, 44, 14, 0),
    DLG_PUSHBUTTON("编辑", CCityDlg::ID_CITY_EDIT, 162, 24, 44, 14, 0),
    DLG_PUSHBUTTON("删除", CCityDlg::ID_CITY_DELETE, 162, 42, 44, 14, 0),
    DLG_DEFPUSHBUTTON("确定", IDOK, 162, 154, 44, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 162, 172, 44, 14, 0),
};

const AFX_DLGTEMPLATE kCityTemplate = {
    CCityDlg::IDD, "主要城市 [纬度] [经度]", 0, 0, 212, 192,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kCityItems)};

const AFX_DLGITEM kInputItems[] = {
    DLG_LTEXT("城市名:", -1, 8, 10, 36, 10, 0),
    DLG_EDITTEXT(CCityInputDlg::IDC_NAME, 48, 8, 100, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("纬  度:", -1, 8, 28, 36, 10, 0),
    DLG_EDITTEXT(CCityInputDlg::IDC_LAT_DEG, 48, 26, 30, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("°", -1, 80, 28, 8, 10, 0),
    DLG_EDITTEXT(CCityInputDlg::IDC_LAT_MIN, 90, 26, 30, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("′", -1, 122, 28, 8, 10, 0),
    DLG_LTEXT("经  度:", -1, 8, 46, 36, 10, 0),
    DLG_EDITTEXT(CCityInputDlg::IDC_LON_DEG, 48, 44, 30, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("°", -1, 80, 46, 8, 10, 0),
    DLG_EDITTEXT(CCityInputDlg::IDC_LON_MIN, 90, 44, 30, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("′", -1, 122, 46, 8, 10, 0),
    DLG_DEFPUSHBUTTON("确定", IDOK, 30, 66, 44, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 90, 66, 44, 14, 0),
};

const AFX_DLGTEMPLATE kInputTemplate = {
    CCityInputDlg::IDD, "请输入城市地理位置", 0, 0, 160, 88,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kInputItems)};

// Both constructors call this, so the templates are known before DoModal looks for them, whichever
// dialog is made first; the flag keeps later constructions from registering them again.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kCityTemplate);
  AfxRegisterDialogTemplate(&kInputTemplate);
}

struct BuiltInCity {
  const char* name;
  int latDeg, latMin, lonDeg, lonMin;
};
// Places left over in cities are zero-initialised, so a null name marks an unused one and readers
// have to skip it. A province with more than eight cities needs a larger array.
struct BuiltInProvince {
  const char* name;
  BuiltInCity cities[8];
};

// 33 provinces, 111 cities (latitude, longitude in degrees and minutes).
const BuiltInProvince kProvinces[] = {
    {"北 京", {{"北 京", 39, 57, 116, 19}}},
    {"上 海", {{"上 海", 31, 12, 121, 26}}},
    {"天 津", {{"天 津", 39, 8, 117, 12}}},
    {"重 庆", {{"重 庆", 29, 34, 106, 33}}},
    {"河 北",
     {{"石家庄", 38, 2, 114, 30}, {"承 德", 40, 58, 117, 56}, {"唐 山", 39, 38, 118, 11},
      {"邢 台", 37, 4, 114, 30}, {"保 定", 38, 52, 115, 28}, {"张家口", 40, 49, 114, 53},
      {"秦皇岛", 39, 56, 119, 36}}},
    {"山 西", {{"太 原", 37, 52, 112, 33}, {"大 同", 40, 5, 113, 18}, {"阳 泉", 37, 51, 113, 34}, {"长 治", 36, 12, 113, 7}}},
    {"内蒙古", {{"呼和浩特", 40, 49, 111, 41}, {"包 头", 40, 39, 109, 50}}},
    {"辽 宁",
     {{"沈 阳", 41, 48, 123, 26}, {"大 连", 38, 55, 121, 37}, {"鞍 山", 41, 7, 122, 59}, {"本 溪", 41, 18, 123, 46},
      {"丹 东", 40, 8, 124, 23}, {"锦 州", 41, 8, 121, 8}, {"阜 新", 42, 1, 121, 39}, {"营 口", 40, 40, 122, 14}}},
    {"吉 林", {{"长 春", 43, 53, 125, 19}, {"吉 林", 43, 50, 126, 33}, {"四 平", 43, 10, 124, 21}, {"通 化", 41, 44, 125, 56}}},
    {"黑龙江",
     {{"哈尔滨", 45, 45, 126, 38}, {"齐齐哈尔", 47, 20, 123, 57}, {"牡丹江", 44, 35, 129, 36},
      {"大 庆", 46, 35, 125, 2}, {"佳木斯", 46, 48, 130, 22}, {"伊 春", 47, 43, 128, 54}}},
    {"江 苏",
     {{"南 京", 32, 3, 118, 47}, {"连云港", 34, 36, 119, 13}, {"徐 州", 34, 16, 117, 11}, {"常 州", 31, 47, 119, 57},
      {"无 锡", 31, 34, 120, 18}, {"苏 州", 31, 18, 120, 37}, {"扬 州", 32, 24, 119, 26}}},
    {"浙 江", {{"杭 州", 30, 16, 120, 9}, {"宁 波", 29, 52, 121, 33}, {"温 州", 28, 0, 120, 40}, {"嘉 兴", 30, 45, 120, 45}}},
    {"安 徽", {{"合 肥", 31, 52, 117, 17}, {"蚌 埠", 32, 57, 117, 23}, {"芜 湖", 31, 21, 118, 23}, {"安 庆", 30, 31, 117, 3}}},
    {"福 建", {{"福 州", 26, 5, 119, 18}, {"厦 门", 24, 27, 118, 5}, {"莆 田", 25, 26, 119, 1}, {"三 明", 26, 16, 117, 37}}},
    {"江 西", {{"南 昌", 28, 41, 115, 53}, {"九 江", 29, 43, 116, 0}, {"景德镇", 29, 18, 117, 13}, {"鹰 潭", 28, 14, 117, 2}}},
    {"山 东",
     {{"济 南", 36, 40, 117, 0}, {"青 岛", 36, 4, 120, 23}, {"烟 台", 37, 32, 121, 24}, {"济 宁", 35, 25, 116, 35},
      {"淄 博", 36, 48, 118, 3}, {"潍 坊", 36, 43, 119, 6}}},
    {"河 南",
     {{"郑 州", 34, 45, 113, 39}, {"洛 阳", 34, 40, 112, 27}, {"新 乡", 35, 18, 113, 55}, {"开 封", 34, 48, 114, 21},
      {"焦 作", 35, 14, 113, 14}, {"安 阳", 36, 6, 114, 21}, {"平顶山", 33, 44, 113, 18}}},
    {"湖 北", {{"武 汉", 30, 35, 114, 18}, {"黄 石", 30, 12, 115, 5}, {"宜 昌", 30, 42, 111, 17}, {"沙 市", 30, 19, 112, 15}}},
    {"湖 南", {{"长 沙", 28, 12, 112, 58}, {"株 州", 27, 50, 113, 9}, {"衡 阳", 26, 54, 112, 36}, {"岳 阳", 29, 22, 113, 6}}},
    {"广 东",
     {{"广 州", 23, 8, 113, 16}, {"汕 头", 23, 21, 116, 41}, {"湛 江", 21, 16, 110, 21}, {"茂 名", 21, 40, 110, 55},
      {"深 圳", 22, 33, 114, 6}, {"珠 海", 22, 16, 113, 34}}},
    {"海 南", {{"海 口", 20, 2, 110, 20}}},
    {"广 西",
     {{"南 宁", 22, 49, 108, 22}, {"桂 林", 25, 17, 110, 17}, {"柳 州", 24, 20, 109, 24}, {"梧 州", 23, 29, 111, 19},
      {"北 海", 21, 29, 109, 7}}},
    {"四 川", {{"成 都", 30, 40, 104, 4}, {"自 贡", 29, 21, 104, 46}, {"渡 口", 26, 35, 101, 43}}},
    {"贵 州", {{"贵 阳", 26, 35, 106, 43}}},
    {"云 南", {{"昆 明", 25, 3, 102, 43}, {"东 川", 26, 5, 103, 11}}},
    {"西 藏", {{"拉 萨", 29, 43, 91, 8}}},
    {"陕 西", {{"西 安", 34, 16, 108, 57}, {"宝 鸡", 34, 22, 107, 9}}},
    {"甘 肃", {{"兰 州", 36, 3, 103, 49}, {"天 水", 34, 35, 105, 43}, {"白 银", 36, 33, 104, 11}}},
    {"青 海", {{"西 宁", 36, 37, 101, 47}}},
    {"宁 夏", {{"银 川", 38, 29, 106, 13}}},
    {"新 疆", {{"乌鲁木齐", 43, 47, 87, 37}}},
    {"台 湾", {{"台 北", 25, 2, 121, 31}, {"高 雄", 22, 37, 120, 17}, {"基 隆", 25, 8, 121, 44}}},
    {"特别行政区", {{"香 港", 22, 18, 114, 10}, {"澳 门", 22, 12, 113, 33}}},
};

// For a line of nothing but tabs this is the whole length, so what follows the tabs is then empty.
int LeadingTabs(const CString& line) {
  int t = 0;
  while (t < line.GetLength() && line[t] == '\t') ++t;
  return t;
}

// Compares plain chars, so a GBK byte, negative where char is signed, is simply no digit; isdigit
// would need an unsigned value.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Text before the first ASCII digit and the number texts.
void SplitCityText(const CString& text, CString* head, CString numbers[4], int* count) {
  // Looser than ReadCityText: signs and ranges are not checked, so a city text that ReadCityText
  // refuses can still be taken apart for editing.
  int n = text.GetLength();
  int i = 0;
  while (i < n && !IsDigit(text[i])) ++i;  // GBK trail bytes are never ASCII digits
  *head = text.Left(i);
  *count = 0;
  CString run;
  // A run is stored when a non-digit byte ends it, which the closing ′ does for the last one:
  // "39°57′ 116°19′" gives 39, 57, 116 and 19. Runs after the fourth are dropped.
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      run += text[i];
    } else if (!run.IsEmpty()) {
      if (*count < 4) numbers[(*count)++] = run;
      run.Empty();
    }
  }
}

}  // namespace

namespace {

// A field of one to three digits within 0..hi.
bool Digits(const CString& text, int hi, int* value) {
  const int n = text.GetLength();
  // With at most three digits atoi cannot overflow, and an empty text is refused instead of being
  // read as 0. "-30" has a fitting length but fails on its sign. A number above hi is refused
  // after it was stored in *value.
  if (n < 1 || n > 3) return false;
  for (int i = 0; i < n; ++i)
    if (!IsDigit(text[i])) return false;
  *value = atoi(text);
  return *value <= hi;
}

// "D°M′" within hi degrees; the fault names the field, empty when good.
CString ReadAngle(const CString& token, const char* what, int hi, int* deg, int* min) {
  // Without a ° the whole token counts as degrees: "31" passes that step and is refused for its
  // minutes, while "12′" is refused for its degrees. The signs take more than one byte in GBK,
  // hence strlen below instead of 1.
  const int sign = token.Find("°");
  const CString degrees = sign < 0 ? token : token.Left(sign);
  if (!Digits(degrees, hi, deg)) return CString(what) + "的度数有误";
  CString rest = sign < 0 ? CString() : token.Mid(sign + (int)strlen("°"));
  const int mark = rest.Find("′");
  // The ′ has to end the token: in "12′x" the minutes are good, but the length shows that
  // something follows.
  if (mark < 0 || !Digits(rest.Left(mark), 59, min) || mark + (int)strlen("′") != rest.GetLength())
    return CString(what) + "的分数有误";
  // Digits lets the limit itself through, so minutes are what can still carry the angle past it:
  // 90°0′ is taken, 90°30′ is not.
  if (*deg == hi && *min > 0) return CString(what) + (hi == 90 ? "超出90度" : "超出180度");
  return CString();
}

// The last blank-separated word of text (trimmed first); text keeps the rest.
CString LastWord(CString& text) {
  // Trimming first lets several blanks separate two words. Without a blank ReverseFind gives -1,
  // so Mid(0) takes the whole text and nothing is left over.
  text.TrimRight(" ");
  const int blank = text.ReverseFind(' ');
  const CString word = text.Mid(blank + 1);
  text = blank < 0 ? CString() : text.Left(blank);
  return word;
}

}  // namespace

// Takes words from the right, because a name may contain blanks: "北 京 39°57′ 116°19′" gives up
// 116°19′, then 39°57′, and "北 京" remains. name is set on success alone, while numbers may be
// partly filled after a fault, so look at the returned fault before using either.
CString ReadCityText(const CString& text, CString* name, int numbers[4]) {
  for (int k = 0; k < 4; ++k) numbers[k] = 0;
  CString head = text;
  const CString lon = LastWord(head);
  const CString lat = LastWord(head);
  head.Trim(" ");
  if (lat.IsEmpty() || lon.IsEmpty() || head.IsEmpty()) return "缺少城市名、纬度或经度";
  CString fault = ReadAngle(lat, "纬度", 90, &numbers[0], &numbers[1]);
  if (fault.IsEmpty()) fault = ReadAngle(lon, "经度", 180, &numbers[2], &numbers[3]);
  if (!fault.IsEmpty()) return fault;
  // Comes after the angles, so a bad angle is reported ahead of a digit in the name.
  for (int i = 0; i < head.GetLength(); ++i)
    if (IsDigit(head[i])) return "城市名有误";
  // Inner blanks are layout in the tree, so "北 京" reaches the panel as "北京"; "New York" likewise
  // loses its blank.
  head.Remove(' ');
  *name = head;
  return CString();
}

// Walks the bytes as unsigned: a lead byte 0x81 to 0xFE must be followed by a trail byte, and both
// are stepped over together so that the trail is not judged as a character of its own. 0x80 and
// 0xFF are no lead bytes and fall to the second test, which refuses them. An empty name passes;
// the entry dialog catches it as missing data.
bool IsCityNameText(const CString& text) {
  const unsigned char* p = (const unsigned char*)(LPCSTR)text;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c >= 0x81 && c <= 0xFE) {
      // A lead byte at the very end is half a character and is refused before its trail would be
      // read.
      if (i + 1 >= n || p[i + 1] < 0x40 || p[i + 1] == 0x7F || p[i + 1] == 0xFF) return false;
      ++i;
    } else if (c < 0x20 || c >= 0x7F) {
      return false;
    }
  }
  return true;
}

CString CityFilePath() { return InstallFilePath("citypos.dat"); }

INT_PTR OpenCityDlg() {
  CCityDlg dlg;
  return dlg.DoModal();
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCityDlg, CDialog)
  ON_BN_CLICKED(ID_CITY_ADD, OnAdd)
  ON_BN_CLICKED(ID_CITY_EDIT, OnEdit)
  ON_BN_CLICKED(ID_CITY_DELETE, OnDelete)
END_MESSAGE_MAP()

CCityDlg::CCityDlg(CWnd* pParent) : CDialog(IDD, pParent), m_bChanged(0) { RegisterTemplates(); }

void CCityDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TREE, m_tree);
}

BOOL CCityDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_tree; the tree cannot be filled before
  // that.
  CDialog::OnInitDialog();
  if (!LoadTree()) {
    // A missing file is normal and falls back silently; one that exists but cannot be read is
    // reported. m_bChanged stays 0 either way, so the built-in list does not replace the file
    // unless the user changes something.
    if (FileExist(CityFilePath())) ReportSettingsDefaults(CityFilePath());
    m_tree.DeleteAllItems();
    InsertBuiltInList();
  }
  return TRUE;
}

// The items get no line number, so their data stays 0 and a refusal in OnOK does not cite the
// file.
void CCityDlg::InsertBuiltInList() {
  for (const BuiltInProvince& p : kProvinces) {
    HTREEITEM province = m_tree.InsertItem(p.name, TVI_ROOT, TVI_LAST);
    // Names padded so that the coordinates of one province line up.
    int width = 0;
    // strlen counts GBK bytes, two to a Chinese character: "石家庄" is 6 and "承 德" is 5, so the
    // latter is padded with one blank.
    for (const BuiltInCity& c : p.cities)
      if (c.name != nullptr) width = std::max(width, (int)strlen(c.name));
    for (const BuiltInCity& c : p.cities) {
      if (c.name == nullptr) continue;
      CString text;
      // Minutes are padded to two digits, so 28 and 0 become 28°00′. The extra blanks after a name
      // do not matter later, since ReadCityText trims them.
      text.Format("%-*s %02d°%02d′ %d°%02d′", width, c.name, c.latDeg, c.latMin, c.lonDeg, c.lonMin);
      m_tree.InsertItem(text, province, TVI_LAST);
    }
  }
}

namespace {

// Turns the tabs of a line into a depth that fits the item before it, so that the result is a
// proper tree however the file is indented. out is assigned after the whole text has been read, so
// a failure leaves it as it was.
bool ParseCityFile(const std::string& bytes, CityFile& out, CString& why) {
  CityFile v;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        CString line;
        bool first = true;
        int base = 0;
        int number = 0;  // of the line in the file, kept with its item
        while (ar.ReadString(line)) {
          // Counted before empty lines are skipped, so the number agrees with the file even after
          // a blank line.
          ++number;
          // The first line sets the base even if it holds nothing but tabs and gives no item.
          if (first) {
            base = LeadingTabs(line);
            first = false;
          }
          const int t = LeadingTabs(line);
          // An item's text ends at a NUL, as the tree takes it; nothing but
          // tabs gives no item.
          const CString text((LPCSTR)line.Mid(t));
          if (text.IsEmpty()) continue;
          // Negative when the line has fewer tabs than the first one; the depth then becomes 0.
          const int d = t - base;
          const int n = v.items.empty() ? 0 : v.items.back().depth;
          int depth = 0;
          // An item goes at most one level below the one before it. Lines with 1, 2, 5 and 1 tabs
          // give d = 0, 1, 4, 0 and the depths 0, 1, 2, 0: the jump to 4 is cut to 2. LoadTree
          // relies on this to find a parent.
          if (v.items.empty())
            depth = 0;
          else if (d == n)
            depth = n;
          else if (d < n)
            depth = d > 0 ? d : 0;
          else
            depth = n + 1;
          v.items.push_back({depth, text, number});
        }
      })) {
    why = "文件不能读取";
    return false;
  }
  out = v;
  return true;
}

std::string FormatCityFile(const CityFile& v) {
  // The first item of a tree has depth 0 and so no tabs, which makes the base 0 on reading and
  // returns the same depths.
  return KdArchiveBytes([&](CArchive& ar) {
    for (const CityFile::Item& item : v.items) ar.WriteString(CString('\t', item.depth) + item.text + "\r\n");
  });
}

// The line number is left out of the comparison: parsing sets it, while values from the tree or
// the generator hold 0, so equal trees would otherwise differ.
bool SameCityFile(const CityFile& a, const CityFile& b) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i)
    if (a.items[i].depth != b.items[i].depth || a.items[i].text != b.items[i].text) return false;
  return true;
}

// Lists an item, then its children, then its next sibling. The file needs this order, because a
// parent is known only as the nearest earlier item one level up. Siblings are looped over, so the
// recursion goes no deeper than the tree.
void TreeItems(CTreeCtrl& tree, HTREEITEM item, int depth, CityFile& out) {
  for (; item != NULL; item = tree.GetNextSiblingItem(item)) {
    out.items.push_back({depth, tree.GetItemText(item), 0});
    TreeItems(tree, tree.GetChildItem(item), depth + 1, out);
  }
}

}  // namespace

const KdCodec<CityFile> kCityCodec = {"citypos.dat", ParseCityFile, FormatCityFile, SameCityFile};

void AddCityCodec(std::vector<KdCodecEntry>& out) {
  // Provinces and cities as the window adds and edits them: a tree of names
  // with their coordinates.
  out.push_back(KdMakeCodecEntry<CityFile>(kCityCodec, [](std::mt19937_64& random) {
    // None of the names is empty or starts with a tab: the parser would drop the one and count the
    // tab of the other as depth.
    const char* const names[] = {"北京", "河北省", "石家庄 38°02′ 114°30′", "A city 10 20 30 40", "新疆 维吾尔"};
    CityFile v;
    int depth = 0;
    for (int k = std::uniform_int_distribution<int>(0, 30)(random); k > 0; --k) {
      // depth still holds the previous item's value here, so after depth 1 the choice is 0, 1 or
      // 2. A larger jump would be cut by the parser and the value would not survive a round trip.
      depth = v.items.empty() ? 0 : std::uniform_int_distribution<int>(0, depth + 1)(random);
      v.items.push_back({depth, names[std::uniform_int_distribution<int>(0, 4)(random)], 0});
    }
    return v;
  }));
}

CityFile CCityDlg::TreeValue() {
  CityFile v;
  TreeItems(m_tree, m_tree.GetRootItem(), 0, v);
  return v;
}

bool CCityDlg::LoadTree() {
  CityFile v;
  // A missing file and an unreadable one both answer false; OnInitDialog tells them apart with
  // FileExist.
  if (KdReadSettingsFile(kCityCodec, CityFilePath(), v) != KdFileRead::Read) return false;
  m_tree.DeleteAllItems();
  std::vector<HTREEITEM> at;  // the last item of each depth
  for (const CityFile::Item& item : v.items) {
    // Cutting the list to the item's depth leaves its parent at the back: after depths 0, 1, 2 an
    // item of depth 1 keeps one entry, the root item. Since a depth exceeds the previous one by at
    // most 1, resize does not add null handles here.
    at.resize(size_t(item.depth));
    const HTREEITEM added = m_tree.InsertItem(item.text, at.empty() ? TVI_ROOT : at.back(), TVI_LAST);
    m_tree.SetItemData(added, (DWORD_PTR)item.line);
    at.push_back(added);
  }
  return true;
}

// Stores first, then closes, then hands the city over, so a refused city neither keeps the dialog
// open nor undoes the saved changes.
void CCityDlg::OnOK() {
  // The chosen city is taken all the same; the file keeps the old tree.
  if (m_bChanged && !CityFilePath().IsEmpty() && !KdWriteSettingsFile(kCityCodec, TreeValue(), CityFilePath()))
    ReportFileNotSaved(CityFilePath());
  HTREEITEM sel = m_tree.GetSelectedItem();
  CString text;
  // A selected province, or no selection, closes the picker without touching the panel.
  bool city = sel != NULL && m_tree.GetParentItem(sel) != NULL;
  if (city) text = m_tree.GetItemText(sel);
  // Lines count from 1, so 0 means that the item did not come from the file, or was edited since.
  const int line = city ? (int)m_tree.GetItemData(sel) : 0;
  CDialog::OnOK();
  if (!city || g_pMainDlg == nullptr) return;
  CString name;
  int v[4];
  // The entry has checked its own texts, but one loaded from the file may hold anything, so it is
  // checked here before use.
  const CString fault = ReadCityText(text, &name, v);
  // A city with a bad field is refused whole, by its line of the file when
  // it came from there: the panel keeps its values.
  if (!fault.IsEmpty()) {
    CString message;
    if (line > 0)
      message.Format("%s 第%d行“%s”: %s，未采用!", (LPCSTR)CityFilePath(), line, (LPCSTR)text, (LPCSTR)fault);
    else
      message.Format("“%s”: %s，未采用!", (LPCSTR)text, (LPCSTR)fault);
    TellRefusal(message, {MB_ICONEXCLAMATION});
    return;
  }
  Ctamberdlg* panel = g_pMainDlg;
  panel->m_nCityLatDeg = v[0];
  panel->m_nCityLatMin = v[1];
  panel->m_nCityLonDeg = v[2];
  panel->m_nCityLonMin = v[3];
  // A city text has no seconds, so the last argument is 0: 39 and 57 appear as 39:57:00.000.
  panel->m_editLatitude.SetDms(0, v[0], v[1], 0.0f);
  panel->m_editLongitude.SetDms(0, v[2], v[3], 0.0f);
  panel->UpdateData(FALSE);
  panel->m_strCity = name;
  panel->SetDlgItemText(IDC_CITY_NAME, name);
}

void CCityDlg::OnAdd() {
  if (g_pMainDlg == nullptr) return;
  HTREEITEM sel = m_tree.GetSelectedItem();
  // A city goes under a province: at the top level it could be neither
  // chosen, edited nor deleted.
  if (sel == NULL) {
    TellRefusal("请先选择要添加城市的省份!", {MB_OK, "Keldar提示"});
    m_tree.SetFocus();
    return;
  }
  // Emptied so that a text left from an earlier entry cannot be taken for this one.
  g_pMainDlg->m_strNewCityEntry.Empty();
  CCityInputDlg input(this);
  // The panel pointer is tested again because messages ran while the entry was open.
  if (input.DoModal() != IDOK || g_pMainDlg == nullptr || g_pMainDlg->m_strNewCityEntry.IsEmpty()) return;
  // With a city selected the new one becomes its sibling, at the end of the same province; with a
  // province selected it becomes its child.
  HTREEITEM p = m_tree.GetParentItem(sel);
  const HTREEITEM added = m_tree.InsertItem(g_pMainDlg->m_strNewCityEntry, p != NULL ? p : sel, TVI_LAST);
  m_tree.SetItemData(added, 0);  // not a line of the file
  m_bChanged = 1;
}

void CCityDlg::OnEdit() {
  if (g_pMainDlg == nullptr) return;
  HTREEITEM sel = m_tree.GetSelectedItem();
  // Covers an empty selection as well as a province, which has no coordinates to edit.
  if (sel == NULL || m_tree.GetParentItem(sel) == NULL) {
    TellRefusal("该项不能编辑!", {MB_OK, "Keldar提示"});
    return;
  }
  CString head, parts[4];
  int count = 0;
  // "北 京 39°57′ 116°19′" gives the head "北 京 ", trimmed below, and four numbers. Numbers that are
  // not found leave their fields empty, and the entry then asks for them.
  SplitCityText(m_tree.GetItemText(sel), &head, parts, &count);
  CCityInputDlg input(this);
  input.m_strName = head;
  input.m_strName.Trim(" ");
  input.m_strLatDeg = parts[0];
  input.m_strLatMin = parts[1];
  input.m_strLonDeg = parts[2];
  input.m_strLonMin = parts[3];
  g_pMainDlg->m_strNewCityEntry.Empty();
  if (input.DoModal() != IDOK || g_pMainDlg == nullptr || g_pMainDlg->m_strNewCityEntry.IsEmpty()) return;
  // The text is replaced in place, so the city keeps its position in the tree and in the file.
  m_tree.SetItemText(sel, g_pMainDlg->m_strNewCityEntry);
  m_tree.SetItemData(sel, 0);  // no longer the file's line
  m_bChanged = 1;
}

// No selection is passed over silently, while a province is refused with a message.
void CCityDlg::OnDelete() {
  if (g_pMainDlg == nullptr) return;
  HTREEITEM sel = m_tree.GetSelectedItem();
  if (sel == NULL) return;
  if (m_tree.GetParentItem(sel) == NULL) {
    TellRefusal("该项不能删除!", {MB_OK, "Keldar提示"});
    return;
  }
  m_tree.DeleteItem(sel);
  m_bChanged = 1;
}

// ---------------------------------------------------------------------------

CCityInputDlg::CCityInputDlg(CWnd* pParent) : CDialog(IDD, pParent) { RegisterTemplates(); }

// On the first call the number edits are attached before the texts are set, but OnInitDialog sets
// their ranges afterwards, so prefilled texts arrive before a range is in force.
void CCityInputDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LON_DEG, m_editLonDeg);
  DDX_Control(pDX, IDC_LAT_DEG, m_editLatDeg);
  DDX_Control(pDX, IDC_LON_MIN, m_editLonMin);
  DDX_Control(pDX, IDC_LAT_MIN, m_editLatMin);
  DDX_Text(pDX, IDC_NAME, m_strName);
  DDX_Text(pDX, IDC_LON_DEG, m_strLonDeg);
  DDX_Text(pDX, IDC_LAT_DEG, m_strLatDeg);
  DDX_Text(pDX, IDC_LON_MIN, m_strLonMin);
  DDX_Text(pDX, IDC_LAT_MIN, m_strLatMin);
}

BOOL CCityInputDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Each range limits one field by itself. 90 degrees and 30 minutes are both within theirs, which
  // is why OnOK looks at the angle as a whole.
  m_editLonDeg.SetRange(0, 180);
  m_editLatDeg.SetRange(0, 90);
  m_editLonMin.SetRange(0, 59);
  m_editLatMin.SetRange(0, 59);
  for (CKDNumEdit* e : {&m_editLonDeg, &m_editLatDeg, &m_editLonMin, &m_editLatMin}) {
    e->m_bRange = TRUE;
    e->m_nDecimals = 0;
  }
  return TRUE;
}

// Checks run from the name to the missing fields, the latitude and finally the composed text. The
// first failure returns without calling CDialog::OnOK, so the entry stays open for correction.
void CCityInputDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // A refusal is told once and leaves its field selected.
  auto refuse = [this](const char* text, int field) {
    TellRefusal(text, {MB_ICONQUESTION, "Keldar提示"});
    if (CEdit* edit = (CEdit*)GetDlgItem(field)) {
      edit->SetFocus();
      edit->SetSel(0, -1);
    }
  };
  // SplitCityText takes the first digit as the start of the numbers: a name "新城2" with 39°57′
  // 116°19′ would later be edited as 2, 39, 57, 116.
  for (int i = 0; i < m_strName.GetLength(); ++i) {
    if (IsDigit(m_strName[i])) {
      refuse("城市名称不能输入数字!", IDC_NAME);
      return;
    }
  }
  // The name goes to the panel, its drawing records and the report: whole
  // GBK characters only (no €, no control character).
  if (!IsCityNameText(m_strName)) {
    refuse("城市名称含有不能使用的字符!", IDC_NAME);
    return;
  }
  // The two arrays run in parallel: a text and its control share an index, so a new field has to
  // be added at the same place in both.
  CString* texts[] = {&m_strName, &m_strLatDeg, &m_strLatMin, &m_strLonDeg, &m_strLonMin};
  const int fields[] = {IDC_NAME, IDC_LAT_DEG, IDC_LAT_MIN, IDC_LON_DEG, IDC_LON_MIN};
  int empty = 0;
  // The loop does not stop at the first empty field, because the remaining texts still have to be
  // trimmed. 0 can mean "none empty", as no field has that id.
  for (int i = 0; i < 5; ++i) {
    texts[i]->Trim(" ");
    if (texts[i]->IsEmpty() && empty == 0) empty = fields[i];
  }
  if (g_pMainDlg != nullptr && empty == 0) {
    // A latitude beyond 0 to 90 degrees (or minutes beyond 59) is refused.
    int latDeg = atoi(m_strLatDeg), latMin = atoi(m_strLatMin);
    // The longitude has no test of its own here; ReadCityText below refuses a bad one. For 90
    // degrees with minutes, the minutes field is the one selected.
    if (latDeg < 0 || latDeg > 90 || latMin < 0 || latMin > 59 || (latDeg == 90 && latMin > 0)) {
      refuse("纬度必须在0到90度之间!", latDeg < 0 || latDeg > 90 ? IDC_LAT_DEG : IDC_LAT_MIN);
      return;
    }
    const CString entry =
        m_strName + " " + m_strLatDeg + "°" + m_strLatMin + "′  " + m_strLonDeg + "°" + m_strLonMin + "′";
    // Only what the picker can take back goes into the tree.
    CString name;
    int numbers[4];
    // A trial reading: name and numbers are dropped, and the text is kept as typed, with the
    // blanks inside the name.
    const CString fault = ReadCityText(entry, &name, numbers);
    if (!fault.IsEmpty()) {
      // The fault names the angle and its part.
      const bool lat = fault.Find("纬度") >= 0, lon = fault.Find("经度") >= 0;
      const bool minutes = fault.Find("分数") >= 0;
      refuse(fault + "!", lat ? (minutes ? IDC_LAT_MIN : IDC_LAT_DEG)
                              : lon ? (minutes ? IDC_LON_MIN : IDC_LON_DEG) : IDC_NAME);
      return;
    }
    // Set before the dialog ends, because OnAdd and OnEdit read it as soon as DoModal returns.
    g_pMainDlg->m_strNewCityEntry = entry;
    CDialog::OnOK();
    return;
  }
  refuse("请输入全部数据!", empty != 0 ? empty : IDC_NAME);
}
