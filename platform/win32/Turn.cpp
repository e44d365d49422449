/*
 * Counts, per thread, the live HandlerInTurn objects; a NewTurn starts again from zero and its
 * destructor restores the count.
 */
#include "kdturn.h"

namespace headless {
namespace {
thread_local int t_inTurn = 0;
}  // namespace

int HandlersInTurn() noexcept { return t_inTurn; }

HandlerInTurn::HandlerInTurn() noexcept { ++t_inTurn; }
HandlerInTurn::~HandlerInTurn() { --t_inTurn; }

NewTurn::NewTurn() noexcept : m_saved(t_inTurn) { t_inTurn = 0; }
NewTurn::~NewTurn() { t_inTurn = m_saved; }

}  // namespace headless
