#include "headless.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace headless {
namespace {

// iconv with a replacement loop: glibc's //IGNORE still reports an error, so
// bad input bytes are skipped one at a time and replaced by '?'.
std::string Convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return in;
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = &out[0];
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != (size_t)-1) break;
    if (errno == E2BIG) {
      size_t used = dst - out.data();
      out.resize(out.size() * 2);
      dst = &out[0] + used;
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: drop one byte, write a replacement.
    ++src;
    --srcLeft;
    if (dstLeft == 0) {
      size_t used = dst - out.data();
      out.resize(out.size() * 2);
      dst = &out[0] + used;
      dstLeft = out.size() - used;
    }
    *dst++ = '?';
    --dstLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(dst - out.data());
  iconv_close(cd);
  return out;
}

std::mutex g_outMutex;
bool g_capturing = false;
std::string g_captured;

std::mutex g_answerMutex;
std::map<Answer, std::deque<std::string>> g_answers;

std::mutex g_postMutex;
std::deque<std::function<void()>> g_posted;

std::map<std::string, VerbHandler>& Verbs() {
  static std::map<std::string, VerbHandler> verbs;
  return verbs;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return Convert("UTF-8", "GBK", gbk); }
std::string Utf8ToGbk(const std::string& utf8) { return Convert("GBK", "UTF-8", utf8); }

void Out(const std::string& gbk) {
  std::string utf8 = GbkToUtf8(gbk);
  std::lock_guard<std::mutex> lock(g_outMutex);
  if (g_capturing) {
    g_captured += utf8;
  } else {
    fwrite(utf8.data(), 1, utf8.size(), stdout);
    fflush(stdout);
  }
}

void OutLine(const std::string& gbk) { Out(gbk + "\n"); }

void BeginCapture() {
  std::lock_guard<std::mutex> lock(g_outMutex);
  g_capturing = true;
  g_captured.clear();
}

std::string EndCapture() {
  std::lock_guard<std::mutex> lock(g_outMutex);
  g_capturing = false;
  std::string s;
  s.swap(g_captured);
  return s;
}

bool Capturing() {
  std::lock_guard<std::mutex> lock(g_outMutex);
  return g_capturing;
}

void PushAnswer(Answer kind, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers[kind].push_back(value);
}

bool TakeAnswer(Answer kind, std::string& value) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  auto it = g_answers.find(kind);
  if (it == g_answers.end() || it->second.empty()) return false;
  value = it->second.front();
  it->second.pop_front();
  return true;
}

void ClearAnswers() {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers.clear();
}

void Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(g_postMutex);
  g_posted.push_back(std::move(fn));
}

bool PumpPending() {
  std::lock_guard<std::mutex> lock(g_postMutex);
  return !g_posted.empty();
}

int Pump() {
  int n = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(g_postMutex);
      if (g_posted.empty()) break;
      fn = std::move(g_posted.front());
      g_posted.pop_front();
    }
    fn();
    ++n;
  }
  return n;
}

void RegisterVerb(const std::string& verb, VerbHandler handler) { Verbs()[verb] = std::move(handler); }

bool HasVerb(const std::string& verb) { return Verbs().count(verb) != 0; }

bool RunVerb(const std::string& line, std::string& error) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) {
    error = "empty verb";
    return false;
  }
  size_t e = line.find_first_of(" \t", b);
  std::string verb = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
  std::string args;
  if (e != std::string::npos) {
    size_t a = line.find_first_not_of(" \t", e);
    if (a != std::string::npos) args = line.substr(a);
  }
  auto it = Verbs().find(verb);
  if (it == Verbs().end()) {
    error = "unknown verb @" + verb;
    return false;
  }
  return it->second(args, error);
}

}  // namespace headless
