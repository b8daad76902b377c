#include "common/fw/UxStdBeep.h"

#include "common/fw/UxGameMgr.h"

void UxStdBeep(int32_t /*kind*/) {
  if (gApp && gApp->beepProc) gApp->beepProc();
}
