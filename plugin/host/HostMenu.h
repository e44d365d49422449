// The host's menu settings saved by the installation in kdsavemenutmp.ini
// (temporary folder), put back at unload and before the host quits.
#pragma once

void RestoreHostMenuConfig();
