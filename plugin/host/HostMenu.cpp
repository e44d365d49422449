#include "HostMenu.h"

// Not built yet: the host keeps its current menu settings.
void RestoreHostMenuConfig() {}
