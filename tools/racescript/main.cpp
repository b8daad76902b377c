// racescript: steers the human through a race and writes the input script
// of the run, for the program's race tests (tests/input/lake_race.txt).
//
// It runs the program in-process and headless, like riptyd, with the pad of
// player 0 fed by an autopilot. Until "GO!" the autopilot replays the given
// script (the lines that start the race through the screens before it). From
// "GO!" it waits, then holds Cross (the throttle) and steers with the left
// stick at points of a computer racer's path, sampled each pad read since
// "GO!"; in the air it holds R1 (a rider trick). Every change of the pad is
// one script line, the stick in steps of 32, so that replaying the written
// script gives the same run. The script is written when the run ends
// (--frames), its lines before "GO!" copied with their comments.
//
//   racescript --out FILE [--follow P] [--wait FIELDS] [--no-trick] [--trace] RIPTYD-OPTIONS...
//
// --follow: the computer racer whose path is followed (player index, 1..5;
// default 2); --wait: fields from "GO!" to setting off (default 60);
// --trace: the human's place on the path once a second.
// Fails (status 2, a message) on a bad option, a missing script or an
// unwritable output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/HyApp.h"
#include "common/KyrCore/ZLog.h"
#include "common/Ondel/WaterCraft.h"
#include "game/race/HyBaseGame.h"
#include "game/world/HyWorld.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/FileIo.h"
#include "platform/launcher/Launcher.h"
#include "platform/mem/Memory.h"
#include "platform/pad/PadSource.h"

namespace {

struct Settings {
  std::string out;
  int follow = 2;
  int wait = 60;
  bool trick = true;
  bool trace = false;
};

class Autopilot final : public Host::Pad::Source {
 public:
  Autopilot(std::shared_ptr<Host::Pad::Source> script, const Settings& s) : script_(std::move(script)), s_(s) {}

  Host::Pad::Sample Get(int pad, uint64_t frame, bool consume) override {
    if (pad != 0 || goFrame_ == 0) {
      if (pad == 0 && consume && Started()) goFrame_ = frame;
      if (goFrame_ == 0 || pad != 0) return script_->Get(pad, frame, consume);
    }
    if (consume) Step(frame);
    return current_;
  }
  void Rumble(int pad, bool small, uint8_t large) override { script_->Rumble(pad, small, large); }

  uint64_t GoFrame() const { return goFrame_; }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  static bool Started() { return g_HyApp && g_HyApp->game && g_HyApp->world && g_HyApp->game->Started(); }

  void Step(uint64_t frame) {
    if (current_.connected == false) {
      current_.connected = true;
      Host::Pad::DigitalPressure(&current_);
    }
    HyWorld* world = g_HyApp ? g_HyApp->world : nullptr;
    if (!world || world->GetNumberTotalPlayers() <= s_.follow) return;
    const OndelEngine::WaterCraft* leader = world->GetWaterCraft(s_.follow);
    const OndelEngine::WaterCraft* me = world->GetWaterCraft(0);
    if (!leader || !me) return;
    trail_.push_back(leader->Position());
    if (frame < goFrame_ + uint64_t(s_.wait)) return;

    uint16_t buttons = Host::Pad::kCross;
    int lx = 128;
    const KyrMath::Vector3 at = me->Position(), v = me->LinearVelocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    // The nearest trail point a little ahead of the last one reached.
    const size_t end = std::min(trail_.size(), next_ + 240);
    float best = 1e30f;
    size_t bestAt = next_;
    for (size_t i = next_; i < end; ++i) {
      const float dx = trail_[i].x - at.x, dy = trail_[i].y - at.y, d = dx * dx + dy * dy;
      if (d < best) best = d, bestAt = i;
    }
    next_ = bestAt;
    if (speed > 2.0f) {
      const KyrMath::Vector3& aim = trail_[std::min(trail_.size() - 1, next_ + kLookAhead)];
      const float tx = aim.x - at.x, ty = aim.y - at.y;
      // The craft's nose (its body x axis), not its course, which lags it.
      const auto& m = me->OrientationMTX().m;
      const float fx = m[0][0], fy = m[0][1];
      const float angle = std::atan2(fx * ty - fy * tx, fx * tx + fy * ty);  // + target to the left
      const float deflect = std::clamp(-angle / kFullLockAngle, -1.0f, 1.0f);
      lx = std::clamp(int(std::lround((128.0f + deflect * 128.0f) / 32.0f)) * 32, 0, 255);
    }
    if (s_.trace && frame % 60 == 0)
      std::fprintf(stderr, "racescript: %llu at (%.0f %.0f %.0f) speed %.1f, path %zu of %zu, %.1f off, leader (%.0f %.0f)\n",
                   (unsigned long long)frame, at.x, at.y, at.z, speed, next_, trail_.size(), std::sqrt(best),
                   trail_.back().x, trail_.back().y);
    // In the air over water (not sliding over a ramp or the bank).
    if (s_.trick && me->GetCraftVsWater() == OndelEngine::cWS_FullyOverWater &&
        me->GetEstimatedTimeToTouchdown() > 0.3f)
      buttons |= Host::Pad::kR1;
    if (buttons == current_.buttons && lx == current_.lx) return;
    current_.buttons = buttons;
    current_.lx = uint8_t(lx);
    Host::Pad::DigitalPressure(&current_);
    std::string line = std::to_string(frame) + " 0 Cross";
    if (buttons & Host::Pad::kR1) line += "+R1";
    if (lx != 128) line += " lx=" + std::to_string(lx);
    lines_.push_back(line);
  }

  static constexpr size_t kLookAhead = 12;         // pad reads of the leader's path
  static constexpr float kFullLockAngle = 0.6f;    // radians off the aim for a full stick

  std::shared_ptr<Host::Pad::Source> script_;
  Settings s_;
  uint64_t goFrame_ = 0;
  Host::Pad::Sample current_;
  std::vector<KyrMath::Vector3> trail_;
  size_t next_ = 0;
  std::vector<std::string> lines_;
};

std::shared_ptr<Autopilot> g_pilot;
Settings g_settings;
std::string g_scriptPath;

// The given script's text before "GO!" (lines and comments), then the
// autopilot's lines.
void WriteScript() {
  if (!g_pilot) return;
  std::ifstream in(g_scriptPath);
  std::ostringstream text;
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] != '#' &&
        (g_pilot->GoFrame() == 0 || std::strtoull(line.c_str() + first, nullptr, 10) >= g_pilot->GoFrame()))
      continue;
    text << line << '\n';
  }
  for (const std::string& l : g_pilot->Lines()) text << l << '\n';
  std::ofstream out(g_settings.out);
  out << text.str();
  if (!out) std::fprintf(stderr, "racescript: cannot write %s\n", g_settings.out.c_str());
  std::fprintf(stderr, "racescript: \"GO!\" at %llu, setting off at %llu, %zu lines written to %s\n",
               (unsigned long long)g_pilot->GoFrame(), (unsigned long long)(g_pilot->GoFrame() + g_settings.wait),
               g_pilot->Lines().size(), g_settings.out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) g_settings.out = argv[++i];
    else if (a == "--follow" && i + 1 < argc) g_settings.follow = std::atoi(argv[++i]);
    else if (a == "--wait" && i + 1 < argc) g_settings.wait = std::atoi(argv[++i]);
    else if (a == "--no-trick") g_settings.trick = false;
    else if (a == "--trace") g_settings.trace = true;
    else rest.push_back(argv[i]);
  }
  Host::Mem::Init();
  Host::Options opt;
  std::string error;
  if (!Host::ParseOptions(int(rest.size()), rest.data(), &opt, &error) || g_settings.out.empty() ||
      opt.input.empty() || g_settings.follow < 1 || g_settings.wait < 0) {
    std::fprintf(stderr, "racescript: %s\nusage: racescript --out FILE [--follow P] [--wait FIELDS] [--no-trick] [--trace] "
                 "--input SCRIPT --frames N [riptyd options]\n", error.empty() ? "bad arguments" : error.c_str());
    return 2;
  }
  g_scriptPath = opt.input;
  opt.headless = true;
  if (opt.disc.empty()) opt.disc = KYR_DEFAULT_DISC;
  KyrCore::SetDiagnosticsEnabled(opt.log || KyrCore::DiagnosticsEnabled());
  if (!Host::Disc::Mount(opt.disc)) {
    std::fprintf(stderr, "racescript: cannot mount the disc folder %s\n", opt.disc.c_str());
    return 2;
  }
  Host::FileIo::SetDataRoot(opt.disc);
  Host::FileIo::SetOutputRoot(Host::DataHome() + "/host");
  if (!Host::Console::OpenMemcard(opt, &error) || !Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "racescript: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<Host::Pad::ScriptSource> script = Host::Pad::ScriptSource::Load(opt.input, &error);
  if (!script) {
    std::fprintf(stderr, "racescript: %s\n", error.c_str());
    return 2;
  }
  g_pilot = std::make_shared<Autopilot>(std::shared_ptr<Host::Pad::Source>(std::move(script)), g_settings);
  Host::Pad::SetSource(g_pilot);
  Host::Video::SetExitHandler([](int code) {
    WriteScript();
    if (g_HyApp) g_HyApp->Shutdown();
    Host::Video::Shutdown();
    ExitSampler(code);
  });

  unsigned short language, aspect, playmode, toInactive, toGameplay, volume, dirSector;
  sceDemoStart(int(rest.size()), rest.data(), &language, &aspect, &playmode, &toInactive, &toGameplay, &volume, &dirSector);
  g_SampVolScale = MasterVolumeScale(volume);
  g_HyApp = new HyApp();
  g_HyApp->Init();
  if (opt.noMovies) g_HyApp->memStore.config.fwConfig.playMovieFlag = 0;
  g_HyApp->Run();
  WriteScript();
  g_HyApp->Shutdown();
  Host::Video::Shutdown();
  ExitSampler(0);
}
