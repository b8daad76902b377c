#include "platform/console/devices/Devices.h"

#include "platform/gif/Gif.h"
#include "platform/gs/Gs.h"
#include "platform/snddriver/SndDriver.h"

namespace Host::Console {

void ConnectDevices() {
  Gif::SetGs(&Gs::Instance());
  SndDriver::Install();
}

}  // namespace Host::Console
