// The host's menu settings left by the installation in kdsavemenutmp.ini
// (temporary folder), put back at unload and before the host quits.
//
// The file names the registry key it restores, so the key is checked first:
// only "Software\Autodesk\AutoCAD\<release>\<product>\Profiles\<profile>\Menus"
// under HKEY_CURRENT_USER of a profile that already exists is accepted, and
// when the chosen host installation is recorded ("cadkeypath" under
// HKEY_LOCAL_MACHINE Software\KELDARIX\TamberLux) it must be that
// installation's profile. The pairs of section "pop" are written as string
// values of that key and the menu file of section "menufile" as "MenuFile" of
// the profile's "General Configuration"; no key is ever deleted. The file is
// removed once applied; a file naming any other key changes nothing.
#pragma once

#include <afx.h>

#include "DrawingRecords.h"

// "cadkeypath" as cadpicker records it (cadpicker/HostKeyPath.h): its codec
// and its one reader here. Missing also for an empty value.
extern const KdCodec<CString> kHostKeyPathCodec;
KdRecordRead ReadRecordedHostKey(CString& path, CString* why = nullptr);

void RestoreHostMenuConfig();

// menuKey accepted as above: profileKey = menuKey without its "\Menus".
bool CheckHostMenuKey(const CString& menuKey, CString& profileKey);
