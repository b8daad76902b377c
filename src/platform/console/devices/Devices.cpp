#include "platform/console/devices/Devices.h"

#include "platform/gif/Gif.h"
#include "platform/gs/Gs.h"

namespace Host::Console {

void ConnectDevices() { Gif::SetGs(&Gs::Instance()); }

}  // namespace Host::Console
