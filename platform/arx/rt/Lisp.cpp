// LISP interface of the host: functions defined by applications per document
// (acedDefun), their calls (kInvkSubrMsg with the function code), arguments
// and results, symbols, and a small reader and evaluator for typed forms such
// as (fn "text" 1 2.5).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Runtime.h"

namespace kdhost {
namespace {

// Evaluates typed LISP forms and carries calls between them and application functions.
// LispEvalText reads each form with Reader and passes it to Eval, which handles a few built-in
// functions and hands defined names to LispCallExternal. That pushes a Call, runs the
// application's code and picks up the result the acedRet functions left in the top Call. Values
// travel as LispPtr inside and as resbuf chains at the application's side, with LispFromResbuf and
// LispToResbuf converting between them. Definitions and symbols are kept per document, so a
// current document is needed before either is used.
struct Def {
  App* app = nullptr;
  int code = 0;
};

// One running call. The args chain belongs to LispCallExternal, which releases it when the call
// ends.
struct Call {
  int code = 0;
  resbuf* args = nullptr;
  LispPtr result;        // null: no value
};

// The direct functions are keyed by application and code, not by document, so one registration
// serves the definitions in every document. The calls vector is a stack with the innermost call
// last.
struct LispState {
  std::map<AcApDocument*, std::map<std::string, Def>> defs;       // per document
  std::map<std::pair<App*, int>, int (*)()> direct;               // acedRegFunc
  std::map<AcApDocument*, std::map<std::string, LispPtr>> symbols;
  std::vector<Call> calls;
};

LispState& L() {
  static LispState s;
  return s;
}

LispPtr Make(LispValue::Kind k) {
  auto v = std::make_shared<LispValue>();
  v->kind = k;
  return v;
}
LispPtr MakeNil() { return Make(LispValue::Nil); }

// The map for a document is created empty on first use.
std::map<std::string, Def>& CurDefs() { return L().defs[acDocManager->curDocument()]; }
std::map<std::string, LispPtr>& CurSyms() { return L().symbols[acDocManager->curDocument()]; }

// Thrown by the reader and the evaluator, and caught in LispEvalText, which prints the message and
// drops the rest of the text.
struct LispError {
  std::string message;
};

// ---- reader ----
class Reader {
 public:
  // Only a reference is kept, so the text must outlive the reader.
  explicit Reader(const std::string& t) : m_t(t) {}
  bool AtEnd() {
    Skip();
    return m_p >= m_t.size();
  }
  // Reads one form and leaves m_p just behind it, calling itself for list items and quoted forms.
  // Running out of text is an error here, so a caller asks AtEnd() first.
  LispPtr Read() {
    Skip();
    if (m_p >= m_t.size()) throw LispError{"输入异常结束"};
    char c = m_t[m_p];
    if (c == '(') {
      ++m_p;
      auto list = Make(LispValue::List);
      for (;;) {
        Skip();
        if (m_p >= m_t.size()) throw LispError{"输入异常结束"};
        if (m_t[m_p] == ')') {
          ++m_p;
          break;
        }
        list->items.push_back(Read());
      }
      // "()" reads as nil. A List from the reader therefore has at least one item, which Eval
      // relies on when it takes items[0].
      return list->items.empty() ? MakeNil() : list;
    }
    if (c == ')') {
      ++m_p;
      throw LispError{"多余的右括号"};
    }
    if (c == '\'') {
      ++m_p;
      // 'x becomes (QUOTE x), so Eval needs only one rule for quoting.
      auto q = Make(LispValue::List);
      auto sym = Make(LispValue::Sym);
      sym->s = "QUOTE";
      q->items.push_back(sym);
      q->items.push_back(Read());
      return q;
    }
    if (c == '"') {
      ++m_p;
      std::string s;
      while (m_p < m_t.size() && m_t[m_p] != '"') {
        unsigned char uc = static_cast<unsigned char>(m_t[m_p]);
        // A byte from 0x80 up is taken together with the byte after it, so a second byte equal to
        // a backslash does not start an escape.
        if (uc >= 0x80 && m_p + 1 < m_t.size()) {
          s += m_t[m_p++];
          s += m_t[m_p++];
          continue;
        }
        if (m_t[m_p] == '\\' && m_p + 1 < m_t.size()) {
          char n = m_t[++m_p];
          s += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 'e' ? '\x1b' : n;
          ++m_p;
          continue;
        }
        s += m_t[m_p++];
      }
      if (m_p >= m_t.size()) throw LispError{"字符串未结束"};
      ++m_p;
      auto v = Make(LispValue::Str);
      v->s = s;
      return v;
    }
    std::string atom;
    while (m_p < m_t.size()) {
      char a = m_t[m_p];
      if (a == ' ' || a == '\t' || a == '\n' || a == '\r' || a == '(' || a == ')' || a == '\'' ||
          a == '"' || a == ';')
        break;
      atom += a;
      ++m_p;
    }
    int i;
    double r;
    // The host's integers have 32 bits: a whole number beyond them is a real.
    if (ParseIntIn(atom, INT32_MIN, INT32_MAX, i)) {
      // The order of the tries matters: 2147483647 stays an Int, while 2147483648 fails the
      // integer test and is left to ParseReal.
      auto v = Make(LispValue::Int);
      v->i = i;
      return v;
    }
    if (ParseReal(atom, r)) {
      auto v = Make(LispValue::Real);
      v->r = r;
      return v;
    }
    // Names are compared in upper case throughout; acedDefun, acedPutSym and the lookups apply
    // Upper too, so (Foo) and (foo) are the same call.
    std::string up = Upper(atom);
    if (up == "NIL") return MakeNil();
    if (up == "T") return Make(LispValue::T);
    auto v = Make(LispValue::Sym);
    v->s = up;
    return v;
  }

 private:
  // Passes over blanks and comments. A comment runs from ';' to the end of its line, and the loop
  // then goes on with the next line.
  void Skip() {
    while (m_p < m_t.size()) {
      char c = m_t[m_p];
      if (c == ';') {
        while (m_p < m_t.size() && m_t[m_p] != '\n') ++m_p;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++m_p;
      } else {
        break;
      }
    }
  }
  const std::string& m_t;
  size_t m_p = 0;
};

bool IsNumber(const LispPtr& v) { return v->kind == LispValue::Int || v->kind == LispValue::Real; }
double Num(const LispPtr& v) { return v->kind == LispValue::Int ? double(v->i) : v->r; }

LispPtr Eval(const LispPtr& form);

// Evaluates the items after the function name from left to right, so side effects such as SETQ in
// one argument are seen by the next.
std::vector<LispPtr> EvalArgs(const LispPtr& form) {
  std::vector<LispPtr> args;
  for (size_t i = 1; i < form->items.size(); ++i) args.push_back(Eval(form->items[i]));
  return args;
}

// One real argument turns the whole calculation real: (/ 7 2) gives 3, but (/ 7 2.0) gives 3.5.
// The types are all checked first, so a wrong argument is reported before a division by zero.
LispPtr Arith(const std::string& op, const std::vector<LispPtr>& args) {
  bool real = false;
  for (auto& a : args) {
    if (!IsNumber(a)) throw LispError{"参数类型错误: numberp: " + LispToText(a)};
    if (a->kind == LispValue::Real) real = true;
  }
  if (args.empty()) {
    auto v = Make(LispValue::Int);
    v->i = op == "*" ? 1 : 0;
    return v;
  }
  if (real) {
    double acc = Num(args[0]);
    // A single argument is negated by "-" and returned unchanged by the other operators.
    if (args.size() == 1 && op == "-") acc = -acc;
    for (size_t i = 1; i < args.size(); ++i) {
      double x = Num(args[i]);
      if (op == "+") acc += x;
      else if (op == "-") acc -= x;
      else if (op == "*") acc *= x;
      else {
        if (x == 0) throw LispError{"除数为零"};
        acc /= x;
      }
    }
    auto v = Make(LispValue::Real);
    v->r = acc;
    return v;
  }
  long acc = args[0]->i;
  if (args.size() == 1 && op == "-") acc = -acc;
  for (size_t i = 1; i < args.size(); ++i) {
    long x = args[i]->i;
    if (op == "+") acc += x;
    else if (op == "-") acc -= x;
    else if (op == "*") acc *= x;
    else {
      if (x == 0) throw LispError{"除数为零"};
      // Integer division drops the fraction toward zero: (/ -7 2) gives -3.
      acc /= x;
    }
  }
  auto v = Make(LispValue::Int);
  v->i = acc;
  return v;
}

// Links the converted arguments into one chain that the caller must release. A list argument takes
// several nodes, so tail is moved to the last of them before the next argument is attached.
resbuf* ArgsToResbuf(const std::vector<LispPtr>& args) {
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (auto& a : args) {
    resbuf* rb = LispToResbuf(a);
    if (!rb) continue;
    if (!head) head = rb;
    else tail->rbnext = rb;
    tail = rb;
    while (tail->rbnext) tail = tail->rbnext;
  }
  return head;
}

// A call of an application's function: its result, null when it set none.
LispPtr CallDefined(const std::string& fn, const LispPtr& form) {
  // The arguments are evaluated before the call is pushed, so a call nested in them has finished
  // and left the stack by then.
  std::vector<LispPtr> args = EvalArgs(form);
  resbuf* rb = ArgsToResbuf(args);
  LispPtr result;
  int status = RTNORM;
  LispCallExternal(fn, rb, result, status);
  acutRelRb(rb);
  return result;
}

// Numbers, strings and other constants give themselves. For lists the order of the tests decides
// who wins: QUOTE, SETQ and PROGN come before application definitions and can't be replaced, while
// a definition named LIST or + takes the place of the built-in one.
LispPtr Eval(const LispPtr& form) {
  switch (form->kind) {
    case LispValue::Sym: {
      auto& syms = CurSyms();
      auto it = syms.find(form->s);
      // A symbol without a value is nil, not an error.
      return it == syms.end() ? MakeNil() : it->second;
    }
    case LispValue::List:
      break;
    default:
      return form;
  }
  const LispPtr& head = form->items[0];
  if (head->kind != LispValue::Sym) throw LispError{"函数错误: " + LispToText(head)};
  const std::string& fn = head->s;
  if (fn == "QUOTE") return form->items.size() > 1 ? form->items[1] : MakeNil();
  if (fn == "SETQ") {
    LispPtr last = MakeNil();
    // Works through name and value pairs and gives the last value: (setq a 1 b a) sets both to 1,
    // since a is stored before b's value is evaluated.
    for (size_t i = 1; i + 1 < form->items.size(); i += 2) {
      if (form->items[i]->kind != LispValue::Sym) throw LispError{"参数类型错误: symbolp"};
      last = Eval(form->items[i + 1]);
      CurSyms()[form->items[i]->s] = last;
    }
    return last;
  }
  if (fn == "PROGN") {
    LispPtr last = MakeNil();
    for (size_t i = 1; i < form->items.size(); ++i) last = Eval(form->items[i]);
    return last;
  }
  if (LispIsDefined(fn)) {
    LispPtr result = CallDefined(fn, form);
    // A null result becomes nil here, because the enclosing form reads the kind of each argument
    // without testing for null.
    return result ? result : MakeNil();
  }
  // From here on the arguments are already evaluated, even when the name turns out to be unknown
  // and the call ends in the error at the bottom.
  std::vector<LispPtr> args = EvalArgs(form);
  if (fn == "LIST") {
    if (args.empty()) return MakeNil();
    auto v = Make(LispValue::List);
    v->items = args;
    return v;
  }
  if (fn == "+" || fn == "-" || fn == "*" || fn == "/") return Arith(fn, args);
  if (fn == "STRCAT") {
    auto v = Make(LispValue::Str);
    for (auto& a : args) {
      if (a->kind != LispValue::Str) throw LispError{"参数类型错误: stringp " + LispToText(a)};
      v->s += a->s;
    }
    return v;
  }
  if (fn == "PRINC" || fn == "PRIN1" || fn == "PRINT") {
    if (args.empty()) {
      auto v = Make(LispValue::Sym);   // the quiet symbol: nothing is shown
      v->s = "";
      return v;
    }
    // Only the first argument is printed. PRINC writes a string bare; the other two show it quoted
    // and escaped, as LispToText does.
    Print(fn == "PRINC" && args[0]->kind == LispValue::Str ? args[0]->s : LispToText(args[0]));
    return args[0];
  }
  if (fn == "COMMAND") {
    // Released however the command ends (a refusal throws).
    const std::unique_ptr<resbuf, int (*)(resbuf*)> rb(ArgsToResbuf(args), acutRelRb);
    RunCommandResbuf(rb.get(), true);
    return MakeNil();
  }
  if (fn == "GETVAR" && args.size() == 1 && args[0]->kind == LispValue::Str) {
    resbuf rb;
    std::memset(&rb, 0, sizeof rb);
    if (acedGetVar(args[0]->s.c_str(), &rb) != RTNORM) return MakeNil();
    const resbuf* p = &rb;
    LispPtr v = LispFromResbuf(p);
    // LispFromResbuf has copied the text into v by now, so the string that came with the variable
    // can go.
    if (rb.restype == RTSTR) acutDelString(rb.resval.rstring);
    return v;
  }
  if (fn == "SETVAR" && args.size() == 2 && args[0]->kind == LispValue::Str) {
    resbuf* rb = LispToResbuf(args[1]);
    int st = acedSetVar(args[0]->s.c_str(), rb);
    // Released before the status is tested, so the refusal thrown below doesn't leak it.
    acutRelRb(rb);
    if (st != RTNORM) {
      TellRefusal("");  // the line counts as refused; the error below tells why
      throw LispError{"AutoCAD 变量设置被拒绝: " + LispToText(args[0])};
    }
    return args[1];
  }
  throw LispError{"无函数定义: " + fn};
}

}  // namespace

// ---------------------------------------------------------------- conversion

LispPtr LispFromResbuf(const resbuf*& rb) {
  // Reads one value and moves rb behind it, which lets callers loop over a chain. A list uses up
  // all nodes to its matching RTLE. At the end of the chain the result is nil and rb stays null.
  if (!rb) return MakeNil();
  const resbuf* cur = rb;
  rb = rb->rbnext;
  switch (cur->restype) {
    case RTNIL:
    case RTNONE:
    case RTVOID:
      return MakeNil();
    case RTT:
      return Make(LispValue::T);
    case RTSHORT: {
      auto v = Make(LispValue::Int);
      v->i = cur->resval.rint;
      return v;
    }
    case RTLONG: {
      auto v = Make(LispValue::Int);
      v->i = cur->resval.rlong;
      return v;
    }
    case RTREAL:
    case RTANG:
    case RTORINT: {
      auto v = Make(LispValue::Real);
      v->r = cur->resval.rreal;
      return v;
    }
    case RTSTR: {
      auto v = Make(LispValue::Str);
      v->s = cur->resval.rstring ? cur->resval.rstring : "";
      return v;
    }
    case RTPOINT:
    case RT3DPOINT: {
      auto v = Make(LispValue::Point);
      for (int i = 0; i < 3; ++i) v->pt[i] = cur->resval.rpoint[i];
      v->pt3d = cur->restype == RT3DPOINT;
      return v;
    }
    case RTENAME:
    case RTPICKS: {
      auto v = Make(cur->restype == RTENAME ? LispValue::Ename : LispValue::Picks);
      v->name[0] = cur->resval.rlname[0];
      v->name[1] = cur->resval.rlname[1];
      return v;
    }
    case RTLB: {
      auto v = Make(LispValue::List);
      // A chain that ends without RTLE ends the list as well. Dots are skipped, so (1 . 2) arrives
      // as the list (1 2).
      while (rb && rb->restype != RTLE) {
        if (rb->restype == RTDOTE) {
          rb = rb->rbnext;
          continue;
        }
        v->items.push_back(LispFromResbuf(rb));
      }
      if (rb) rb = rb->rbnext;   // RTLE
      return v->items.empty() ? MakeNil() : v;
    }
    default: {
      // A type code not handled above still uses up its one node, so loops over the chain keep
      // moving.
      auto v = Make(LispValue::Str);
      v->s = "";
      return v;
    }
  }
}

// Builds new nodes that the caller must release. Most values take one node; a list becomes RTLB,
// its items and RTLE. Text is copied, so the chain doesn't depend on v afterwards.
resbuf* LispToResbuf(const LispPtr& v) {
  resbuf* rb = nullptr;
  switch (v->kind) {
    case LispValue::Nil:
      return acutNewRb(RTNIL);
    case LispValue::T:
      return acutNewRb(RTT);
    case LispValue::Int:
      // Applications get the short form where it fits: 32767 goes as RTSHORT, 32768 as RTLONG.
      if (v->i >= -32768 && v->i <= 32767) {
        rb = acutNewRb(RTSHORT);
        rb->resval.rint = static_cast<short>(v->i);
      } else {
        rb = acutNewRb(RTLONG);
        rb->resval.rlong = static_cast<std::int32_t>(v->i);
      }
      return rb;
    case LispValue::Real:
      rb = acutNewRb(RTREAL);
      rb->resval.rreal = v->r;
      return rb;
    case LispValue::Str:
    // A symbol goes out as its name, so the receiver can't tell it from a string.
    case LispValue::Sym:
      rb = acutNewRb(RTSTR);
      rb->resval.rstring = acutNewString(v->s.c_str());
      return rb;
    case LispValue::Ename:
    case LispValue::Picks:
      rb = acutNewRb(v->kind == LispValue::Ename ? RTENAME : RTPICKS);
      rb->resval.rlname[0] = v->name[0];
      rb->resval.rlname[1] = v->name[1];
      return rb;
    case LispValue::Point:
      rb = acutNewRb(v->pt3d ? RT3DPOINT : RTPOINT);
      for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = v->pt[i];
      return rb;
    case LispValue::List: {
      // A list of two or three reals goes to applications as a point.
      bool point = (v->items.size() == 2 || v->items.size() == 3);
      for (auto& it : v->items)
        if (it->kind != LispValue::Real) point = false;
      // (1.0 2.0) becomes an RTPOINT with 0.0 as third coordinate. (1 2.0) stays a list, because
      // its first item is an Int.
      if (point) {
        rb = acutNewRb(v->items.size() == 3 ? RT3DPOINT : RTPOINT);
        for (size_t i = 0; i < 3; ++i) rb->resval.rpoint[i] = i < v->items.size() ? v->items[i]->r : 0.0;
        return rb;
      }
      resbuf* head = acutNewRb(RTLB);
      resbuf* tail = head;
      for (auto& it : v->items) {
        // A nested list adds several nodes, so the walk below finds the real end before the next
        // item is linked.
        tail->rbnext = LispToResbuf(it);
        while (tail->rbnext) tail = tail->rbnext;
      }
      tail->rbnext = acutNewRb(RTLE);
      return head;
    }
  }
  return acutNewRb(RTNIL);
}

static std::string RealText(double r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", r);
  std::string s = buf;
  // Keeps a real distinguishable from an integer: 2.0 prints as "2" and becomes "2.0". Text with a
  // point or an exponent stays as it is, and the 'n' leaves "inf" and "nan" alone.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Gives the form a value is shown in. Strings are quoted, with quotes, backslashes and line ends
// escaped; null gives no text, unlike nil, which is spelled out.
std::string LispToText(const LispPtr& v) {
  if (!v) return "";
  char buf[64];
  switch (v->kind) {
    case LispValue::Nil:
      return "nil";
    case LispValue::T:
      return "T";
    case LispValue::Int:
      return std::to_string(v->i);
    case LispValue::Real:
      return RealText(v->r);
    case LispValue::Str: {
      std::string s = "\"";
      for (char c : v->s) {
        if (c == '"' || c == '\\') s += '\\';
        if (c == '\n') {
          s += "\\n";
          continue;
        }
        s += c;
      }
      return s + "\"";
    }
    case LispValue::Sym:
      return v->s;
    case LispValue::Ename:
      std::snprintf(buf, sizeof buf, "<图元名: %llx>", static_cast<unsigned long long>(v->name[0]));
      return buf;
    case LispValue::Picks:
      std::snprintf(buf, sizeof buf, "<选择集: %lld>", static_cast<long long>(v->name[0]));
      return buf;
    case LispValue::Point:
      return "(" + RealText(v->pt[0]) + " " + RealText(v->pt[1]) +
             (v->pt3d ? " " + RealText(v->pt[2]) : std::string()) + ")";
    case LispValue::List: {
      std::string s = "(";
      for (size_t i = 0; i < v->items.size(); ++i) s += (i ? " " : "") + LispToText(v->items[i]);
      return s + ")";
    }
  }
  return "";
}

// ---------------------------------------------------------------- calls

bool LispIsDefined(const std::string& name) {
  AcApDocument* doc = acDocManager->curDocument();
  if (!doc) return false;
  auto& defs = L().defs[doc];
  return defs.count(Upper(name)) > 0;
}

// Returns false only when the name isn't defined in the current document; whether the function
// itself succeeded is told by status. The caller keeps its args, since the call works on a copy.
bool LispCallExternal(const std::string& name, const resbuf* args, LispPtr& result, int& status,
                      const std::string& step) {
  auto& defs = CurDefs();
  auto it = defs.find(Upper(name));
  if (it == defs.end()) return false;
  // Copied, because the function may undefine or redefine itself while it runs, which would change
  // or remove the entry behind it.
  Def def = it->second;
  Call call;
  call.code = def.code;
  call.args = acutCopyRb(args);
  // The arguments are released and the call left on every exit.
  struct Owned {
    resbuf* args;
    ~Owned() { acutRelRb(args); }
  } owned{call.args};
  // Must come before the function runs: acedGetFunCode, acedGetArgs and the acedRet functions all
  // work on the top of this stack.
  L().calls.push_back(call);
  struct Left {
    ~Left() { L().calls.pop_back(); }
  } left;
  // The call is a command of its own for undo: one the guard ends is
  // undone, whatever called it.
  CommandScope::Options options;
  options.step = step.empty() ? Upper(name) : step;
  // Stays in force if the guarded run ends before the function returns.
  status = RTERROR;
  RunCommandGuarded(Upper(name), options, name, [&] {
    // A function registered with acedRegFunc is called straight away and its return value becomes
    // the status. Otherwise the application gets kInvkSubrMsg and finds out through acedGetFunCode
    // which function is meant.
    auto direct = L().direct.find({def.app, def.code});
    if (direct != L().direct.end()) {
      status = direct->second();
    } else {
      SendAppMessage(def.app, AcRx::kInvkSubrMsg);
      status = RTNORM;
    }
  });
  // Taken from the stack, not from the local call, which was copied before the result was set. It
  // has to happen before Left pops the entry on return.
  result = L().calls.back().result;
  return true;
}

// Evaluates all forms in the text and keeps the value of the last. False means either an error,
// already printed, or that there is no value to show. Exceptions other than LispError go on to the
// caller.
bool LispEvalText(const std::string& text, LispPtr& result) {
  try {
    Reader reader(text);
    result = MakeNil();
    while (!reader.AtEnd()) {
      // Typed whole, a call of a function that set no result (acedRetVoid)
      // has no value to show; inside another form it is nil.
      const LispPtr form = reader.Read();
      const bool call = form->kind == LispValue::List && !form->items.empty() &&
                        form->items[0]->kind == LispValue::Sym && LispIsDefined(form->items[0]->s);
      result = call ? CallDefined(form->items[0]->s, form) : Eval(form);
    }
    // The nameless symbol that (princ) returns becomes null, so a form ending in it shows nothing.
    if (result && result->kind == LispValue::Sym && result->s.empty()) result = nullptr;
    return result != nullptr;
  } catch (const LispError& e) {
    EnsureLineStart();
    Print("; 错误: " + e.message + "\n");
    return false;
  }
}

// The maps are keyed by the document's address, so entries left behind could be picked up by a
// later document at the same address.
void LispDocumentClosed(AcApDocument* doc) {
  L().defs.erase(doc);
  L().symbols.erase(doc);
}

void LispReset() {
  L().defs.clear();
  L().direct.clear();
  L().symbols.clear();
  L().calls.clear();
}

// Drops the application's definitions in every document and its registered functions, since both
// hold pointers that mean nothing once it is gone. Symbol values stay.
void LispAppUnloaded(App* app) {
  for (auto& d : L().defs)
    for (auto it = d.second.begin(); it != d.second.end();)
      it = it->second.app == app ? d.second.erase(it) : std::next(it);
  for (auto it = L().direct.begin(); it != L().direct.end();)
    it = it->first.first == app ? L().direct.erase(it) : std::next(it);
}

// The result goes to the innermost call, and a later one replaces an earlier one. Outside a call
// it is dropped, though the acedRet functions still return RTNORM.
static void SetResult(LispPtr v) {
  if (!L().calls.empty()) L().calls.back().result = v;
}

}  // namespace kdhost

using namespace kdhost;

int acedDefun(const char* name, int funcNumber) {
  AcApDocument* doc = acDocManager->curDocument();
  // Outside an application message the definition goes to the application
  // loaded last.
  App* app = CurrentApp();
  if (!app && !Apps().empty()) app = Apps().back();
  if (!name || !*name || !doc || !app) return RTERROR;
  // A name defined again replaces the earlier definition.
  L().defs[doc][Upper(name)] = Def{app, funcNumber};
  return RTNORM;
}

int acedUndef(const char* name, int funcNumber) {
  AcApDocument* doc = acDocManager->curDocument();
  if (!name || !doc) return RTERROR;
  auto& defs = L().defs[doc];
  auto it = defs.find(Upper(name));
  // The code must match as well, so a name since redefined with another code can't be removed with
  // the old one.
  if (it == defs.end() || it->second.code != funcNumber) return RTERROR;
  defs.erase(it);
  return RTNORM;
}

int acedGetFunCode() { return L().calls.empty() ? RTERROR : L().calls.back().code; }

// The chain is lent: LispCallExternal releases it after the call, so the function must neither
// free it nor keep it.
resbuf* acedGetArgs() { return L().calls.empty() ? nullptr : L().calls.back().args; }

int acedRegFunc(int (*function)(), int funcNumber) {
  App* app = CurrentApp();
  if (!app && !Apps().empty()) app = Apps().back();
  if (!app) return RTERROR;
  // A null function removes the registration, and calls with this code go by message again.
  if (function) L().direct[{app, funcNumber}] = function;
  else L().direct.erase({app, funcNumber});
  return RTNORM;
}

int acedRetInt(int value) {
  auto v = std::make_shared<LispValue>();
  v->kind = LispValue::Int;
  v->i = value;
  SetResult(v);
  return RTNORM;
}

int acedRetReal(ads_real value) {
  auto v = std::make_shared<LispValue>();
  v->kind = LispValue::Real;
  v->r = value;
  SetResult(v);
  return RTNORM;
}

int acedRetPoint(const ads_point value) {
  auto v = std::make_shared<LispValue>();
  v->kind = LispValue::Point;
  for (int i = 0; i < 3; ++i) v->pt[i] = value[i];
  SetResult(v);
  return RTNORM;
}

int acedRetStr(const char* value) {
  auto v = std::make_shared<LispValue>();
  v->kind = LispValue::Str;
  v->s = value ? value : "";
  SetResult(v);
  return RTNORM;
}

// Uses only the first value of the chain, which may be a whole list from RTLB to RTLE. Null clears
// the result, as acedRetVoid does.
int acedRetVal(const resbuf* value) {
  const resbuf* p = value;
  SetResult(value ? LispFromResbuf(p) : nullptr);
  return RTNORM;
}

int acedRetName(const ads_name value, int type) {
  auto v = std::make_shared<LispValue>();
  // Any type other than RTPICKS counts as an entity name.
  v->kind = type == RTPICKS ? LispValue::Picks : LispValue::Ename;
  v->name[0] = value[0];
  v->name[1] = value[1];
  SetResult(v);
  return RTNORM;
}

// Unlike acedRetVal, takes the whole chain as the items: nodes 1 and 2 without RTLB give (1 2). An
// empty chain gives nil, keeping to the rule that a List has items.
int acedRetList(const resbuf* list) {
  auto v = std::make_shared<LispValue>();
  v->kind = LispValue::List;
  const resbuf* p = list;
  while (p) v->items.push_back(LispFromResbuf(p));
  SetResult(v->items.empty() ? MakeNil() : v);
  return RTNORM;
}

// No value at all, which differs from nil: typed alone the call shows nothing, but inside another
// form Eval turns it into nil.
int acedRetVoid() {
  SetResult(nullptr);
  return RTNORM;
}

int acedRetNil() {
  SetResult(MakeNil());
  return RTNORM;
}

int acedRetT() {
  SetResult(Make(LispValue::T));
  return RTNORM;
}

int acedPutSym(const char* symbol, resbuf* value) {
  if (!symbol || !*symbol || !acDocManager->curDocument()) return RTERROR;
  const resbuf* p = value;
  // Stores a converted copy of the first value, so the chain remains the caller's. Null stores
  // nil.
  CurSyms()[Upper(symbol)] = value ? LispFromResbuf(p) : MakeNil();
  return RTNORM;
}

// Hands out a new chain on each call, which the caller releases. A symbol that was never set gives
// an RTNIL node and still RTNORM.
int acedGetSym(const char* symbol, resbuf** value) {
  if (!symbol || !value || !acDocManager->curDocument()) return RTERROR;
  auto& syms = CurSyms();
  auto it = syms.find(Upper(symbol));
  *value = it == syms.end() ? acutNewRb(RTNIL) : LispToResbuf(it->second);
  return RTNORM;
}

// The first node names the function and the nodes after it are its arguments. The result is
// cleared first, so it stays null on failure and when the function set no value.
int acedInvoke(const resbuf* args, resbuf** result) {
  if (result) *result = nullptr;
  if (!args || args->restype != RTSTR || !args->resval.rstring) return RTERROR;
  LispPtr value;
  int status = RTNORM;
  if (!LispCallExternal(args->resval.rstring, args->rbnext, value, status)) return RTERROR;
  if (result && value) *result = LispToResbuf(value);
  return status == RTERROR ? RTERROR : RTNORM;
}
