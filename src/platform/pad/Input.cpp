#include "platform/pad/Input.h"

#include "platform/host/Options.h"
#include "platform/pad/ScriptInput.h"
#include "platform/pad/SdlInput.h"

namespace Host::Input {

bool Init(const Options& o, std::string* error) {
  if (!o.input.empty()) {
    std::unique_ptr<Pad::ScriptSource> script = Pad::ScriptSource::Load(o.input, error);
    if (!script) return false;
    Pad::SetSource(std::move(script));
    return true;
  }
  if (o.headless) {
    Pad::SetSource(std::make_shared<Pad::ScriptSource>());
    return true;
  }
  std::shared_ptr<Pad::SdlSource> sdl = Pad::SdlSource::Start(o.log, error);
  if (!sdl) return false;
  Pad::SetSource(std::move(sdl));
  return true;
}

void Shutdown() { Pad::SetSource(nullptr); }

}  // namespace Host::Input
