// The command stack: groups of registered commands, found by global or local
// name without regard to case; the group registered last is searched first.
#include "Runtime.h"

namespace kdhost {
namespace {

// Keeps registered commands in named groups and runs them by name. The stack owns groups and
// groups own commands, so every pointer handed out by lookups, iterators or registration is
// borrowed and dies with its command. Names compare in upper case but commands keep the spelling
// they were registered with. Searches walk the group list backwards, so a later group hides an
// equal name in an earlier one, and moving a group to the back gives it priority.
class Command : public AcEdCommand {
 public:
  std::string group, global, local;
  Adesk::Int32 flags = 0;
  AcRxFunctionPtr fn = nullptr;
  int code = -1;
  AcRxFunctionPtr functionAddr() const override { return fn; }
  int functionCode() const override { return code; }
  Adesk::Int32 commandFlags() const override { return flags; }
  const char* globalName() const override { return global.c_str(); }
  const char* localName() const override { return local.c_str(); }
  const char* groupName() const override { return group.c_str(); }
};

struct Group {
  std::string name;                                  // upper case
  std::vector<std::unique_ptr<Command>> commands;    // registration order
};

class Iterator : public AcEdCommandIterator {
 public:
  // Holds a snapshot of borrowed pointers: removing a command or group while iterating leaves its
  // entries dangling. It starts on the first item, so read before calling next().
  explicit Iterator(std::vector<std::pair<const Group*, const Command*>> items)
      : m_items(std::move(items)) {}
  bool done() const override { return m_pos >= m_items.size(); }
  bool next() override {
    ++m_pos;
    return !done();
  }
  const AcEdCommand* command() const override { return done() ? nullptr : m_items[m_pos].second; }
  // Gives the upper-case group name, whereas groupName() of the command keeps the registered
  // spelling.
  const char* commandGroup() const override {
    return done() ? nullptr : m_items[m_pos].first->name.c_str();
  }

 private:
  std::vector<std::pair<const Group*, const Command*>> m_items;
  size_t m_pos = 0;
};

class Stack : public AcEdCommandStack {
 public:
  std::vector<std::unique_ptr<Group>> groups;        // search order: last first

  Group* FindGroup(const std::string& up) {
    for (auto& g : groups)
      if (g->name == up) return g.get();
    return nullptr;
  }

  Acad::ErrorStatus addCommand(const char* groupName, const char* globalName,
                               const char* localName, Adesk::Int32 flags, AcRxFunctionPtr function,
                               AcEdUIContext*, int funcCode, HINSTANCE, AcEdCommand** out) override {
    if (!groupName || !globalName || !*globalName || !function) return Acad::eInvalidInput;
    std::string gup = Upper(groupName), cup = Upper(globalName);
    Group* g = FindGroup(gup);
    if (!g) {
      groups.push_back(std::make_unique<Group>());
      g = groups.back().get();
      g->name = gup;
    }
    // Only global names within this group must be unique; other groups may reuse one. A group just
    // created is empty, so a refusal here never leaves an empty group behind.
    for (auto& c : g->commands)
      if (Upper(c->global) == cup) return Acad::eDuplicateKey;
    auto c = std::make_unique<Command>();
    c->group = groupName;
    c->global = globalName;
    c->local = localName && *localName ? localName : globalName;
    c->flags = flags;
    c->fn = function;
    c->code = funcCode;
    // Set only on success; on an error the caller's pointer is left untouched.
    if (out) *out = c.get();
    g->commands.push_back(std::move(c));
    return Acad::eOk;
  }

  AcEdCommandIterator* iterator() override {
    std::vector<std::pair<const Group*, const Command*>> items;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
      for (auto& c : (*it)->commands) items.push_back({it->get(), c.get()});
    // The caller owns the iterator and must delete it.
    return new Iterator(std::move(items));
  }

  AcEdCommand* Find(const std::string& name, int which) {   // 0 global, 1 local, 2 either
    std::string up = Upper(name);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
      for (auto& c : (*it)->commands) {
        if (which != 1 && Upper(c->global) == up) return c.get();
        if (which != 0 && Upper(c->local) == up) return c.get();
      }
    return nullptr;
  }

  AcEdCommand* lookupGlobalCmd(const char* name) override { return name ? Find(name, 0) : nullptr; }
  AcEdCommand* lookupLocalCmd(const char* name) override { return name ? Find(name, 1) : nullptr; }
  AcEdCommand* lookupCmd(const char* name, bool globalFlag, bool, bool) override {
    return name ? Find(name, globalFlag ? 0 : 1) : nullptr;
  }
  Acad::ErrorStatus popGroupToTop(const char* groupName) override {
    std::string up = groupName ? Upper(groupName) : "";
    for (size_t i = 0; i < groups.size(); ++i)
      if (groups[i]->name == up) {
        // Moving the pointer out before the erase keeps the group alive at the same address, so
        // command pointers already handed out stay valid.
        auto g = std::move(groups[i]);
        groups.erase(groups.begin() + i);
        groups.push_back(std::move(g));
        return Acad::eOk;
      }
    return Acad::eKeyNotFound;
  }
  Acad::ErrorStatus removeCmd(const char* groupName, const char* globalName) override {
    Group* g = groupName ? FindGroup(Upper(groupName)) : nullptr;
    if (!g || !globalName) return Acad::eKeyNotFound;
    for (size_t i = 0; i < g->commands.size(); ++i)
      if (Upper(g->commands[i]->global) == Upper(globalName)) {
        // The group remains even when this was its last command, and keeps its place in the search
        // order.
        g->commands.erase(g->commands.begin() + i);
        return Acad::eOk;
      }
    return Acad::eKeyNotFound;
  }
  Acad::ErrorStatus removeGroup(const char* groupName) override {
    std::string up = groupName ? Upper(groupName) : "";
    for (size_t i = 0; i < groups.size(); ++i)
      if (groups[i]->name == up) {
        groups.erase(groups.begin() + i);
        return Acad::eOk;
      }
    return Acad::eKeyNotFound;
  }
};

Stack& TheStack() {
  static Stack s;
  return s;
}

}  // namespace

// Two passes let a global name in any group win over a local one. If an older group has global
// LINE and a newer one has local LINE, the older group's command is returned; a single pass
// accepting either would pick the newer.
AcEdCommand* FindRegisteredCommand(const std::string& name) {
  AcEdCommand* c = TheStack().Find(name, 0);
  return c ? c : TheStack().Find(name, 1);
}

void RunRegisteredCommand(AcEdCommand* cmd, bool act) {
  // A copy, because the command may unregister itself while running; cmd is not read once its
  // function has started.
  const std::string name = cmd->globalName();
  CommandScope::Options options;
  options.act = act;
  AcApDocument* doc = acDocManager->curDocument();
  // Session commands run without the scope locking the current document.
  if (doc && !(cmd->commandFlags() & ACRX_CMD_SESSION)) options.lock = doc;
  options.step = name;
  // A command ended by the guard leaves nothing of what it did.
  RunCommandGuarded(Upper(name), options, name, cmd->functionAddr());
}

void CommandStackReset() { TheStack().groups.clear(); }

}  // namespace kdhost

AcEdCommandStack* acedRegCmdsPtr() { return &kdhost::TheStack(); }
