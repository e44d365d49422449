// CDocReactor: the plug-in's document-manager reactor. One instance,
// g_pDocReactor, created at application load and deleted at unload; it
// registers itself once, in its constructor, and nothing else registers it.
// Each document event runs its routine of DocEvents.h (tooltip monitor,
// document messages to the registered windows, north angle).
#pragma once

#include "acdocman.h"

class CDocReactor : public AcApDocManagerReactor {
 public:
  // With autoAttach set and a host document manager present, registers itself.
  explicit CDocReactor(bool autoAttach = true);
  // Removes itself when it registered itself.
  ~CDocReactor() override;

  void documentCreated(AcApDocument* doc) override;
  void documentToBeDestroyed(AcApDocument* doc) override;
  void documentBecameCurrent(AcApDocument* doc) override;
  void documentActivated(AcApDocument* doc) override;

  // Removes itself from the document manager when attached (once).
  void Detach();
  bool IsAttached() const { return m_bAttached != 0; }

 private:
  unsigned char m_bAttached;
};

extern CDocReactor* g_pDocReactor;
