#include "platform/console/devices/Devices.h"

#include "platform/gif/Gif.h"
#include "platform/gs/Gs.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Thread.h"
#include "platform/snddriver/SndDriver.h"

namespace Host::Console {

void ConnectDevices() {
  Gif::SetGs(&Gs::Instance());
  SndDriver::Install();
  // When every console thread waits, the next field comes (virtual time: at
  // once; real time: at its moment) with its vertical blank.
  Kernel::SetIdleHandler([] { sceGsSyncV(0); });
}

}  // namespace Host::Console
