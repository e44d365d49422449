// Steps that must all run, each even when one before it failed (a close, the
// end of the process): Run keeps the first failure and goes on, Rethrow
// throws it on once every step has run. Nothing is allocated for it.
#pragma once

#include <exception>

class KdFirstFailure {
 public:
  template <class Step>
  void Run(const Step& step) noexcept {
    try {
      step();
    } catch (...) {
      if (!m_failure) m_failure = std::current_exception();
    }
  }
  void Rethrow() const {
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  std::exception_ptr m_failure;
};
