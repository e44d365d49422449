/*
 * Makes random values for the log's Xrecord codecs and for the log window's coordinate, and
 * AddAssayLogCodecs pairs each codec with the generator of its value type. The record generators
 * first call RandomBase for the common fields, then add their own and empty or overwrite those
 * base fields that their kind fills differently. The draws come from the caller's engine, passed
 * by reference, so adding, removing or reordering a draw changes the values that follow for the
 * same seed. Ranges and list lengths follow what the panel and the log can yield, with limits and
 * long lists mixed in.
 */
#include "AssayLogCodecs.h"

#include <string>

#include "LogFileDlg.h"
#include "TamberNames.h"

namespace {

// Both ends can be drawn, so an index needs count - 1 as hi, and lo must not exceed hi. Two ints
// choose this overload and two doubles the next; a mixed pair such as (0, 90.0) is ambiguous and
// does not compile.
int Uniform(std::mt19937_64& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
// Half-open range: hi is the excluded end.
double Uniform(std::mt19937_64& random, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(random);
}

// Any text a one-line edit can hold: bytes without NUL, CR or LF, now and
// then long.
CString RandomText(std::mt19937_64& random) {
  // One draw in ten allows up to 3000 bytes, the others at most 24; either can give an empty text.
  const int length = Uniform(random, 0, 9) == 0 ? Uniform(random, 0, 3000) : Uniform(random, 0, 24);
  std::string text;
  while (int(text.size()) < length) {
    // Drawn as int because the standard distribution is not defined for char. Starting at 1 keeps
    // out NUL, which would cut the text short when it is copied from c_str() below.
    const char c = char(Uniform(random, 1, 255));
    // A rejected CR or LF adds nothing and the loop draws again, so the text still reaches its
    // full length.
    if (c != '\r' && c != '\n') text += c;
  }
  return CString(text.c_str());
}

// Handle lists of a selection: mostly short, now and then hundreds.
AcDbHandleArray RandomHandles(std::mt19937_64& random) {
  const int count = Uniform(random, 0, 29) == 0 ? Uniform(random, 0, 600) : Uniform(random, 0, 6);
  AcDbHandleArray out;
  // An int draw gives only 31 bits, so the first word is built as draw * 2 + bit: 0x7FFFFFFF and 1
  // give 0xFFFFFFFF, and the whole unsigned range can occur.
  for (int i = 0; i < count; ++i)
    out.append(AcDbHandle(Adesk::UInt32(Uniform(random, 0, 0x7FFFFFFF) * 2u + Uniform(random, 0, 1)),
                          Adesk::UInt32(Uniform(random, 0, 0xFFFF))));
  return out;
}

// Days stop at 28 so that any month, February too, gives a valid date. Times are whole seconds.
COleDateTime RandomTime(std::mt19937_64& random, int fromYear, int toYear) {
  return COleDateTime(Uniform(random, fromYear, toYear), Uniform(random, 1, 12), Uniform(random, 1, 28),
                      Uniform(random, 0, 23), Uniform(random, 0, 59), Uniform(random, 0, 59));
}

// An angle of the panel's degrees-minutes-seconds edit (seconds typed to the
// thousandth, none at the limit).
void RandomAngle(std::mt19937_64& random, int limit, int& degrees, int& minutes, double& seconds) {
  degrees = Uniform(random, 0, limit);
  // At the limit minutes and seconds must be zero, or the angle would pass it: 180 degrees stays
  // 180 0' 0", while 179 may go up to 59' 59.999".
  const bool atLimit = degrees == limit;
  minutes = atLimit ? 0 : Uniform(random, 0, 59);
  // The value goes through float before it is widened, so a draw of 12345 gives the float nearest
  // to 12.345, not the double nearest to it.
  seconds = atLimit ? 0.0 : double(float(Uniform(random, 0, 59999) / 1000.0));
}

// The panel's parameters as CaptureFromDialog takes them.
CAnalysisParaRecord RandomParameters(std::mt19937_64& random) {
  static const char* const kTerms[] = {"", "大寒", "冬至", "春分", "自定义"};
  CAnalysisParaRecord p;
  p.m_strCity = Uniform(random, 0, 1) ? CString("北京") : RandomText(random);
  // Takes only spaces off the ends; a tab from the random text stays.
  p.m_strCity.Trim(' ');
  RandomAngle(random, 180, p.m_nLonDeg, p.m_nLonMin, p.m_dLonSec);
  RandomAngle(random, 90, p.m_nLatDeg, p.m_nLatMin, p.m_dLatSec);
  p.m_date = RandomTime(random, 100, 9999);
  // The upper index must follow the size of kTerms, here five entries.
  p.m_strSolarTerm = kTerms[Uniform(random, 0, 4)];
  p.m_nBeijingTime = Uniform(random, 0, 1);
  p.m_timeStart = RandomTime(random, 1899, 1899);
  // Drawn independently of the start, so the end may lie before it.
  p.m_timeEnd = RandomTime(random, 1899, 1899);
  p.m_nMinAltitudeOn = Uniform(random, 0, 1);
  p.m_dMinAltitude = Uniform(random, 0.0, 90.0);
  p.m_nUnitScale = Uniform(random, 0, 1) ? 1 : 1000;
  p.m_nStatMode = Uniform(random, 0, 1);
  p.m_nInterval = Uniform(random, 0, 120);
  return p;
}

// The fields that SetCommon and SetCmdInfo give every record.
void RandomBase(std::mt19937_64& random, CAssayLog& r, const CString& kind) {
  // Flag, title and layout mark keep what the constructor gave them. Callers that need other
  // handle lists must change them after this call, since it fills both.
  r.m_strKind = kind;
  r.m_para = RandomParameters(random);
  r.m_time = RandomTime(random, 1970, 2100);
  r.m_analysed = RandomHandles(random);
  r.m_related = RandomHandles(random);
  // One draw in four takes the upper limit itself, which a plain draw over nine digits would
  // hardly ever hit.
  r.m_nTotalNumber = Uniform(random, 0, 3) == 0 ? kMaxLogNumber : Uniform(random, 1, kMaxLogNumber);
  // A kind's number cannot pass the total here: with n = 1, k is 1 as well.
  r.m_nKindNumber = Uniform(random, 1, r.m_nTotalNumber);
  // The three forms a view name can have: none saved, the plain base, and the base with a suffix,
  // which starts at 2 as in MakeUniqueViewName.
  switch (Uniform(random, 0, 2)) {
    case 0: r.m_strViewName.Empty(); break;
    case 1: r.m_strViewName.Format("tamberview_%d", r.m_nTotalNumber); break;
    default: r.m_strViewName.Format("tamberview_%d_%d", r.m_nTotalNumber, Uniform(random, 2, 1000));
  }
  if (Uniform(random, 0, 1)) r.m_strNorth.Format("北方向(度): %.2f", Uniform(random, -360.0, 360.0));
}

// The count must be that of the same list; a position beyond it would give an empty kind.
CString RandomKind(std::mt19937_64& random, int list, int count) { return GetAssayKindName(list, Uniform(random, 0, count - 1)); }

double Length(std::mt19937_64& random) { return Uniform(random, -1e7, 1e7); }

CWindowAssayLog RandomWindowAssayLog(std::mt19937_64& random) {
  CWindowAssayLog r;
  RandomBase(random, r, GetAssayKindName(2, ASSAY_WINDOW));
  r.m_related.removeAll();
  r.m_extra = RandomHandles(random);
  r.m_dMinIncidence = Uniform(random, 0.0, 90.0);
  r.m_nLimitIncidence = Uniform(random, 0, 1);
  const int groups = Uniform(random, 0, 9) == 0 ? Uniform(random, 0, 600) : Uniform(random, 0, 5);
  // Heights and numbers grow in pairs, so both arrays end with the same length.
  for (int i = 0; i < groups; ++i) {
    r.m_heights.append(Length(random));
    r.m_numbers.append(Uniform(random, 0, 32767));
  }
  return r;
}

CFacadeAssayLog RandomFacadeAssayLog(std::mt19937_64& random) {
  CFacadeAssayLog r;
  RandomBase(random, r, GetAssayKindName(2, Uniform(random, 0, 1) ? ASSAY_FACADE_ISO : ASSAY_FACADE_AREA));
  r.m_wall1.set(Length(random), Length(random), Length(random));
  r.m_wall2.set(Length(random), Length(random), Length(random));
  r.m_dBottom = Length(random);
  r.m_dTop = Length(random);
  r.m_dSpacing = Uniform(random, 0.0, 1e7);
  r.m_nStep = Uniform(random, 0, 1440);
  r.m_nSecond = Uniform(random, -1000000, 1000000);
  r.m_nThird = Uniform(random, -1000000, 1000000);
  return r;
}

CCompareAssayLog RandomCompareAssayLog(std::mt19937_64& random) {
  CCompareAssayLog r;
  // The two comparison kinds share one record class. The line kind has a spacing and m_nA zero,
  // the point kind the reverse.
  const bool line = Uniform(random, 0, 1) == 1;
  RandomBase(random, r, GetAssayKindName(2, line ? ASSAY_LINE_COMPARE : ASSAY_POINT_COMPARE));
  // The handles of this record go into the lists of m_params, so the base lists filled by
  // RandomBase are emptied again.
  r.m_analysed.removeAll();
  r.m_related.removeAll();
  CCompareAssayParams& p = r.m_params;
  for (AcDbHandleArray& list : p.m_lists) list = RandomHandles(random);
  p.m_nA = line ? 0 : Uniform(random, -1000000, 1000000);
  p.m_nControlHours = Uniform(random, 0, 24);
  p.m_nStoreys = Uniform(random, 0, 100000);
  p.m_dSpacing = line ? Uniform(random, 0.0, 1e7) : 0.0;
  p.m_dStoreyHeight = Length(random);
  p.m_dIndoorDiff = Length(random);
  p.m_dSill = Length(random);
  return r;
}

CPosAssayLog RandomPosAssayLog(std::mt19937_64& random) {
  CPosAssayLog r;
  RandomBase(random, r, GetAssayKindName(2, ASSAY_POSITION));
  CPosAssayParams& p = r.m_params;
  p.m_entities = RandomHandles(random);
  // One selection stands in three places of the record, so both base lists are overwritten with
  // the same handles.
  r.m_analysed = p.m_entities;
  r.m_related = p.m_entities;
  for (CString* text : {&p.m_strInterval, &p.m_strStandard, &p.m_strMaxShift, &p.m_strPrecision, &p.m_strDirection})
    text->Format("%.1f", Uniform(random, 0.0, 10000.0));
  p.m_strTwoWay = Uniform(random, 0, 1) ? "(双向)" : "(单向)";
  p.m_strForward = RandomText(random);
  p.m_strBackward = RandomText(random);
  return r;
}

}  // namespace

// Outside the unnamed namespace, as is the height generator, so both can be called from other
// source files.
CGeneralAssayLog RandomGeneralAssayLog(std::mt19937_64& random) {
  CGeneralAssayLog r;
  RandomBase(random, r, RandomKind(random, 1, ASSAY_KIND1_COUNT));
  r.m_extra = RandomHandles(random);
  r.m_dFirst = Length(random);
  r.m_dSecond = Uniform(random, 0.0, 1e7);
  r.m_nStep = Uniform(random, 0, 1440);
  return r;
}

CHeightAssayLog RandomHeightAssayLog(std::mt19937_64& random) {
  // FillHeightAssaySource and CHeightAssayParams::FillFromDialog: one result
  // per window point (window mode) or per existing sample line, then one per
  // proposed line; one buildable height per decided proposed building.
  CHeightAssayLog r;
  RandomBase(random, r, GetAssayKindName(2, ASSAY_HEIGHT));
  r.m_analysed.removeAll();
  r.m_related.removeAll();
  CHeightAssayParams& p = r.m_params;
  p.m_bWindowMode = Uniform(random, 0, 1) == 1;
  p.m_bFifth = true;
  for (AcDbHandleArray& list : p.m_lists) list = RandomHandles(random);
  p.m_dStep = Uniform(random, 0.0, 10000.0);
  p.m_nStandard = Uniform(random, 0, 10000);
  p.m_dMaxHeight = Uniform(random, 0.0, 10000.0);
  p.m_dPrecision = Uniform(random, 0.0, 10000.0);
  // The lists must be filled by now, since their lengths set the result counts. Window mode draws
  // an even number, as 3 gives 6 planes; line mode takes one per handle of m_lists[3].
  const int planes = p.m_bWindowMode ? 2 * Uniform(random, 0, 200) : p.m_lists[3].length();
  // Counts the window results only. With 6 planes and 2 handles in m_lists[4], m_results ends with
  // 8 values and this stays 6; in line mode it is 0 however many results follow.
  p.m_nResultCount = p.m_bWindowMode ? planes : 0;
  for (int i = 0; i < planes; ++i)
    p.m_results.append(p.m_bWindowMode ? Uniform(random, -20000.0, 1001 * 10000.0) : Uniform(random, 0.0, 1000.0));
  for (int i = 0; i < p.m_lists[4].length(); ++i) p.m_results.append(Uniform(random, 0.0, 1000.0));
  // Needs m_dMaxHeight drawn before it, as that bounds each height.
  for (int i = 0; i < p.m_lists[1].length(); ++i) p.m_heights.append(Uniform(random, 0.0, p.m_dMaxHeight));
  return r;
}

// Appends to out and leaves earlier entries in place. A new record class needs its own line here
// with a generator of the same type.
void AddAssayLogCodecs(std::vector<KdCodecEntry>& out) {
  // The log window's corner as a screen places it.
  out.push_back(KdMakeCodecEntry<int>(kLogWindowCoordinateCodec, [](std::mt19937_64& random) {
    return Uniform(random, -32767, 32767);
  }));
  out.push_back(KdMakeCodecEntry<CGeneralAssayLog>(kGeneralAssayLogCodec, RandomGeneralAssayLog));
  out.push_back(KdMakeCodecEntry<CWindowAssayLog>(kWindowAssayLogCodec, RandomWindowAssayLog));
  out.push_back(KdMakeCodecEntry<CFacadeAssayLog>(kFacadeAssayLogCodec, RandomFacadeAssayLog));
  out.push_back(KdMakeCodecEntry<CCompareAssayLog>(kCompareAssayLogCodec, RandomCompareAssayLog));
  out.push_back(KdMakeCodecEntry<CHeightAssayLog>(kHeightAssayLogCodec, RandomHeightAssayLog));
  out.push_back(KdMakeCodecEntry<CPosAssayLog>(kPosAssayLogCodec, RandomPosAssayLog));
  // Starts at 1 because the counter codec takes 1..kMaxLogNumber, so a zero would not be a valid
  // value.
  out.push_back(KdMakeCodecEntry<int>(kAssayLogCounterCodec, [](std::mt19937_64& random) {
    return Uniform(random, 0, 3) == 0 ? kMaxLogNumber : Uniform(random, 1, kMaxLogNumber);
  }));
  out.push_back(KdMakeCodecEntry<AssayLogIndex>(kAssayLogIndexCodec, [](std::mt19937_64& random) {
    AssayLogIndex index;
    const int list = Uniform(random, 1, 2);
    // The casts bring the two enum types to int, so that the conditional has one plain type; each
    // list is drawn with its own count, 11 or 7.
    index.kind = RandomKind(random, list, list == 1 ? int(ASSAY_KIND1_COUNT) : int(ASSAY_KIND2_COUNT));
    index.number = Uniform(random, 1, kMaxLogNumber);
    return index;
  }));
}
