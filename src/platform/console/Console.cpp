#include "platform/console/Console.h"

#include <cstdint>
#include <vector>

#include "platform/gif/Gif.h"
#include "platform/gs/Gs.h"
#include "platform/host/Options.h"
#include "platform/pad/Input.h"
#include "platform/video/Video.h"

namespace Host::Console {

void ConnectDevices() { Gif::SetGs(&Gs::Instance()); }

bool Start(const Options& options, std::string* error) {
  ConnectDevices();
  if (!Video::Init(options, error)) return false;
  if (!Input::Init(options, error)) return false;
  Video::SetPictureSource([] {
    static std::vector<uint8_t> picture(Video::kWidth * Video::kHeight * 4);
    Gs::Instance().RenderPicture(picture.data());
    return Video::PictureView{picture.data(), false};
  });
  return true;
}

}  // namespace Host::Console
