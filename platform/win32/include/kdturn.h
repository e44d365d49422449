// A turn: what one act of a person sets going at once (a script verb, a
// posted message or timer, a window being destroyed). The window layer's last
// guard ends a failure only in the outermost handler of a turn; a handler
// sent from inside another one passes its failure on to the handler that sent
// it, so that the act fails whole instead of going on with a value never read.
#pragma once

namespace headless {

// Guarded handlers running in this thread's current turn.
int HandlersInTurn() noexcept;

// A guarded handler running: counted for as long as it lives.
class HandlerInTurn {
 public:
  HandlerInTurn() noexcept;
  ~HandlerInTurn();
  HandlerInTurn(const HandlerInTurn&) = delete;
  HandlerInTurn& operator=(const HandlerInTurn&) = delete;
};

// A new turn for as long as it lives (the handlers around it wait).
class NewTurn {
 public:
  NewTurn() noexcept;
  ~NewTurn();
  NewTurn(const NewTurn&) = delete;
  NewTurn& operator=(const NewTurn&) = delete;

 private:
  int m_saved;
};

}  // namespace headless
