/*
 * Keeps one shared set of preview hooks, replaced whole on registration and read by reference.
 */
#include "EnvelopePreview.h"

namespace {
CEnvelopePreviewHooks& Hooks() {
  static CEnvelopePreviewHooks hooks;
  return hooks;
}
}  // namespace

void RegisterEnvelopePreview(const CEnvelopePreviewHooks& hooks) { Hooks() = hooks; }

const CEnvelopePreviewHooks& EnvelopePreview() { return Hooks(); }
