/*
 * Moves an envelope project between one text file and a CEnvelopeProjectData. Export gathers the
 * base and the generations from the working file and the remaining sections from the caller's
 * head, then writes through the codec, whose reader is the same ParseProject the import uses.
 * Import reads the file whole under PlotFileLock, parses it, and hands back either a full project
 * or an empty one with a message. On both ways a project counts only when it is complete: one
 * unusable generation refuses the whole.
 */
#include "PlotFile.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "PlotBlockCodecs.h"
#include "PlotFileCommit.h"
#include "PlotFileParser.h"
#include "PlotFileWriter.h"
#include "UnitsAndPaths.h"
#include "acutads.h"
#include "CommandLine.h"

using namespace plot_file;

namespace {

// The message of the section a project was refused in.
CString ProjectSectionMessage(const CPlotFileError& e) {
  CString message;
  switch (e.section) {
    case CPlotFileError::kInterface: message = "不能读包络体推算界面上的参数!"; break;
    case CPlotFileError::kRanges: message = "不能导入地块的范围信息!"; break;
    case CPlotFileError::kSteps: message = "不能读太阳信息!"; break;
    case CPlotFileError::kOutlines: message = "导入第一代数据出错!"; break;
    // Heights faults of generation 1 or below share the fixed text of the outlines; a fault with
    // generation 3 reads 导入第3代数据出错!.
    case CPlotFileError::kHeights:
      if (e.generation <= 1)
        message = "导入第一代数据出错!";
      else
        message.Format("导入第%d代数据出错!", e.generation);
      break;
    default: message = "文件导入不成功!"; break;
  }
  return message;
}

// The project in bytes; false with the message and, when a line or the
// whole was refused, why in error.
bool ParseProject(const std::string& bytes, CEnvelopeProjectData& out, CString& message, CPlotFileError& error) {
  // Both outputs are emptied first, so no earlier reason can reach the callers, which test
  // error.reason to decide what they append to the message.
  out = CEnvelopeProjectData();
  error = CPlotFileError();
  // Checked before parsing, so an oversized text costs no parsing work; a text of exactly the
  // limit is still taken.
  if (bytes.size() > PlotMaxProjectBytes()) {
    error.reason = kTooLarge;
    message = "文件导入不成功!";
    return false;
  }
  CPlotFileContents c;
  if (!ParseBytes(bytes, Sections::kAll, 0, c, error)) {
    message = ProjectSectionMessage(error);
    return false;
  }
  // Bytes may parse without a fault and still lack a section. Each needed section is tested in
  // turn and the first one lacking gives the message. These checks set no reason themselves.
  if (!c.hasBase) {
    message = "文件导入不成功!";
    return false;
  }
  if (!c.hasInterface) {
    message = "不能读包络体推算界面上的参数!";
    return false;
  }
  if (c.rangeOutlines.GetSize() == 0) {
    message = "不能导入地块的范围信息!";
    return false;
  }
  if (c.windows.GetSize() == 0) {
    message = "文件导入不成功!";
    return false;
  }
  if (c.steps.GetSize() == 0) {
    message = "不能读太阳信息!";
    return false;
  }
  if (c.maxGeneration == 0) {
    message = "导入工程至少要包含一代信息!";
    return false;
  }
  // Every generation over the one grid of outlines; the heights move over.
  for (int g = 1; g <= c.maxGeneration; ++g) {
    // The cast lets AddHeights take the vectors by move. The contents are a local here, and the
    // heights of a generation are not read again once moved.
    CPlotFileContents::Heights* h = const_cast<CPlotFileContents::Heights*>(c.Find(g));
    // The maximum heights must match both the generation's own outline count and the shared grid.
    // With 120 cell outlines, a generation holding 119 maxima is refused.
    const bool whole = h != nullptr && !h->max.empty() && h->max.size() == (size_t)h->outlines &&
                       h->max.size() == (size_t)c.cellOutlines.GetSize();
    // The grid is set once, from generation 1, before its AddHeights call. SetGrid has to come
    // first because the next statement moves h->max away.
    if (whole && g == 1) out.generations.SetGrid(c.cellOutlines, h->max);
    if (!whole || !out.generations.AddHeights(std::move(h->current), std::move(h->max), 0)) {
      // At this point only the generations of out have been filled, so clearing them leaves out as
      // empty as it was at the start.
      out.generations.Clear();
      if (g == 1)
        message = "导入第一代数据出错!";
      else
        message.Format("导入第%d代数据出错!", g);
      return false;
    }
  }
  // Volumes are worked out here from the heights at the current unit scale; ReadEnvelopeProject
  // repeats this when its caller asks for another scale.
  out.generations.ComputeVolumes(GetUnitScale());
  out.baseMin = c.baseMin;
  out.baseMax = c.baseMax;
  out.baseHeight = c.baseHeight;
  out.cumulative = c.baseCumulative;
  out.plots = c.plotCount;
  out.buildings = c.buildingCount;
  out.windows = c.windowCount;
  out.spacing = c.spacing;
  out.minutes = c.minutes;
  out.outlines.Copy(c.rangeOutlines);
  out.heightsMetres.Copy(c.rangeHeights);
  out.steps.Copy(c.steps);
  out.envelopeWindows.Copy(c.windows);
  // Runs on the copies in out, so it has to follow the Copy above.
  for (INT_PTR i = 0; i < out.envelopeWindows.GetSize(); ++i) out.envelopeWindows[i].BuildMinuteLists();
  return true;
}

// The codec has room for one string only, so the reason is folded into why, under a general label
// because no path is known here.
bool ParseProjectCodec(const std::string& bytes, CEnvelopeProjectData& out, CString& why) {
  CPlotFileError error;
  if (ParseProject(bytes, out, why, error)) return true;
  if (!error.reason.IsEmpty()) why += "\n" + error.Text("工程文件");
  return false;
}

// Writes the sections in a fixed order, with the number of generations ahead of their blocks. The
// index g starts at 0 here, while the parser's Find and the messages count generations from 1. The
// cumulative flag goes into both the base line and the interface line.
std::string FormatProject(const CEnvelopeProjectData& p) {
  std::string text;
  const CGenerationList& gens = p.generations;
  BaseLine(text, p.baseMin, p.baseMax, p.baseHeight, p.cumulative);
  InterfaceLine(text, p.plots, p.buildings, p.windows, p.spacing, p.minutes, p.cumulative);
  CountLine(text, gens.GetSize());
  RangeBlock(text, p.outlines, p.heightsMetres);
  StepBlock(text, p.steps);
  WindowBlocks(text, p.envelopeWindows);
  for (int g = 0; g < gens.GetSize(); ++g) GenerationListBlocks(text, gens, g);
  return text;
}

// Tells whether a project survived the trip through text. Reals are compared by nearness, since
// printing them may round, while counts, minutes and the flag must match exactly. Volumes are left
// out, being derived from the heights.
bool SameProject(const CEnvelopeProjectData& a, const CEnvelopeProjectData& b) {
  if (!Near(a.baseMin.x, b.baseMin.x) || !Near(a.baseMin.y, b.baseMin.y) || !Near(a.baseMax.x, b.baseMax.x) ||
      !Near(a.baseMax.y, b.baseMax.y) || !Near(a.baseHeight, b.baseHeight) || a.cumulative != b.cumulative)
    return false;
  if (a.plots != b.plots || a.buildings != b.buildings || a.windows != b.windows || !Near(a.spacing, b.spacing) ||
      a.minutes != b.minutes)
    return false;
  if (!SameRanges(a.outlines, a.heightsMetres, b.outlines, b.heightsMetres) || !SameSteps(a.steps, b.steps) ||
      !SameWindows(a.envelopeWindows, b.envelopeWindows))
    return false;
  const CGenerationList &g = a.generations, &h = b.generations;
  // The counts are compared before the loops, which index both projects with the same i.
  if (g.GetSize() != h.GetSize() || g.Outlines().GetSize() != h.Outlines().GetSize()) return false;
  for (INT_PTR i = 0; i < g.Outlines().GetSize(); ++i)
    if (!NearPoints(g.Outlines()[i], h.Outlines()[i])) return false;
  for (int i = 0; i < g.GetSize(); ++i)
    if (!NearValues(g.Heights(i), h.Heights(i)) || !NearValues(g.MaxHeights(i), h.MaxHeights(i))) return false;
  return true;
}

// The whole file, no larger than limit, under the lock.
bool ReadWholeFile(const CString& path, size_t limit, std::string& bytes, bool& tooLarge) {
  bytes.clear();
  tooLarge = false;
  std::lock_guard<std::mutex> guard(PlotFileLock());
  FILE* f = std::fopen(KdPath(path).c_str(), "rbe");
  if (f == nullptr) return false;
  CPlotFileBusy busy;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  // Tested before the resize below, so a file over the limit is never loaded into memory; tooLarge
  // lets the caller tell this apart from a file that cannot be read.
  if (ok && (unsigned long)size > limit) {
    tooLarge = true;
    ok = false;
  }
  if (ok) {
    bytes.resize((size_t)size);
    // Fewer bytes than ftell announced count as a failure. An empty file passes with no bytes, and
    // it is left to the parser to judge it.
    ok = std::fread(&bytes[0], 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace

const KdCodec<CEnvelopeProjectData>& EnvelopeProjectCodec() {
  static const KdCodec<CEnvelopeProjectData> codec = {"包络体工程文件", ParseProjectCodec, FormatProject, SameProject};
  return codec;
}

// Builds the project in memory first and touches projectPath only at the end, so a missing section
// leaves an existing project file as it was. The progress callback may be empty; step 6 is
// reported only after the write has succeeded.
bool ExportEnvelopeProject(const CString& workingPath, const CString& projectPath, const CEnvelopeProjectHead& head,
                           CString& message, const std::function<void(int)>& progress) {
  auto step = [&](int n) {
    if (progress) progress(n);
  };
  // Returns false so that a check can set the message and leave in one statement. A file is passed
  // only when its own error may explain the failure.
  auto fail = [&](const char* text, const CPlotFile* file) {
    message = text;
    if (file != nullptr && !file->Error().reason.IsEmpty()) message += "\n" + file->Error().Text(file->Path());
    return false;
  };
  step(1);
  CEnvelopeProjectData project;
  {
    // The block closes before the write, so the working file object and its parsed contents are
    // released by then.
    CPlotFile working(workingPath);
    CPlotFileContents c;
    if (!working.ReadAll(c) || !c.hasBase) return fail("不能导出地块等基础信息!", &working);
    project.baseMin = c.baseMin;
    project.baseMax = c.baseMax;
    project.baseHeight = c.baseHeight;
    project.cumulative = c.baseCumulative;
    project.plots = head.plots;
    project.buildings = head.buildings;
    project.windows = head.windows;
    project.spacing = head.spacing;
    project.minutes = head.minutes;
    // Outlines and heights are paired by index, so 12 outlines with 11 heights are refused just
    // like an empty or absent list.
    if (head.outlines == nullptr || head.heightsMetres == nullptr || head.outlines->GetSize() == 0 ||
        head.outlines->GetSize() != head.heightsMetres->GetSize())
      return fail("不能导出地块的范围信息!", nullptr);
    project.outlines.Copy(*head.outlines);
    project.heightsMetres.Copy(*head.heightsMetres);
    step(2);
    if (head.steps == nullptr || head.steps->GetSize() == 0) return fail("不能写太阳信息!", nullptr);
    project.steps.Copy(*head.steps);
    step(3);
    if (head.envelopeWindows == nullptr || head.envelopeWindows->GetSize() == 0)
      return fail("不能导出窗户信息!", nullptr);
    project.envelopeWindows.Copy(*head.envelopeWindows);
    step(4);
    step(5);
    // Every generation, or none: a project missing one is no project.
    for (int g = 1; g <= c.maxGeneration; ++g) {
      CPlotFileContents::Heights* h = const_cast<CPlotFileContents::Heights*>(c.Find(g));
      // Unlike the import, the grid may hold more outlines than the generation has heights. With
      // 150 outlines and 120 maxima, the first 120 outlines become the project's grid.
      const bool whole = h != nullptr && !h->max.empty() && h->max.size() == (size_t)h->outlines &&
                         h->max.size() <= (size_t)c.cellOutlines.GetSize();
      if (whole && g == 1) {
        CPlotOutlineArray grid;
        grid.SetSize((INT_PTR)h->max.size());
        for (INT_PTR i = 0; i < grid.GetSize(); ++i) grid[i] = c.cellOutlines[i];
        project.generations.SetGrid(grid, h->max);
      }
      if (!whole || !project.generations.AddHeights(std::move(h->current), std::move(h->max), 0)) {
        message.Format("不能导出每代信息!\n不能从 %s 文件中读第%d代信息!", (const char*)workingPath, g);
        return false;
      }
    }
  }
  // Written only when the bytes read back as this project with the import's own reading.
  const char* failure = nullptr;
  CString why;
  if (!KdWriteChecked<CEnvelopeProjectData>(
          EnvelopeProjectCodec(), project,
          [&](const std::string& bytes, const KdRecordPass& pass) {
            return CommitPlotFileWhole(pass, projectPath, bytes, failure);
          },
          &why)) {
    // The commit callback sets failure when it has a cause to give; a refusal by the codec's
    // reading back leaves it null and explains itself through why.
    if (failure != nullptr) TellNote("%s", failure);  // the cause of the failure box
    message.Format("导出工程失败!\n%s\n%s", (const char*)projectPath, (const char*)why);
    return false;
  }
  step(6);
  return true;
}

// Empties out at the start and again on failure, so the caller never holds half a project. A
// failure message names the file, either through the error text or by the path added at the end.
bool ReadEnvelopeProject(const CString& path, double unitScale, CEnvelopeProjectData& out, CString& message) {
  out = CEnvelopeProjectData();
  std::string bytes;
  bool tooLarge = false;
  if (!ReadWholeFile(path, PlotMaxProjectBytes(), bytes, tooLarge)) {
    message = "文件导入不成功!";
    if (tooLarge) {
      CPlotFileError e;
      e.reason = kTooLarge;
      message += "\n" + e.Text(path);
    } else {
      message += "\n";
      message += path;
    }
    return false;
  }
  CPlotFileError error;
  const bool ok = ParseProject(bytes, out, message, error);
  // Frees the file's text, which may be as large as the project limit, before any further volume
  // work.
  bytes = std::string();
  if (!ok) {
    if (!error.reason.IsEmpty()) {
      // A reason brings its own text, built with the path; otherwise the path is added, unless the
      // message already contains it.
      message += "\n" + error.Text(path);
    } else if (message.Find(path) < 0) {
      message += "\n";
      message += path;
    }
    out = CEnvelopeProjectData();
    return false;
  }
  // ParseProject has already computed the volumes at the current unit scale, so the work is
  // repeated only when the requested scale differs.
  if (unitScale != out.generations.m_dUnitScale) out.generations.ComputeVolumes(unitScale);
  return true;
}
