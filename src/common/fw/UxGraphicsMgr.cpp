#include "common/fw/UxGraphicsMgr.h"

// There is no graphics port yet, so there is nothing to bring up to date.
void UxGraphicsMgr_SyncPort() {}
