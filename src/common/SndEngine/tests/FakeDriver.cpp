#include "FakeDriver.h"

#include <cstring>
#include <sstream>

using namespace SndProtocol;

namespace {
std::vector<int32_t> Words(const uint8_t* p, int size) {
  std::vector<int32_t> w(static_cast<size_t>((size + 3) / 4), 0);
  if (size > 0) std::memcpy(w.data(), p, static_cast<size_t>(size));
  return w;
}

void Put(uint8_t* receive, int rsize, int word, int32_t v) {
  if ((word + 1) * 4 <= rsize) std::memcpy(receive + word * 4, &v, 4);
}
}  // namespace

FakeDriver::FakeDriver() {
  Host::Sif::Reset();
  Host::Sif::RegisterServer(kCommandServerId,
                            [this](const Host::Sif::Call& c) { return Serve(kCommandServerId, c); });
  Host::Sif::RegisterServer(kLoadServerId, [this](const Host::Sif::Call& c) { return Serve(kLoadServerId, c); });
}

FakeDriver::~FakeDriver() { Host::Sif::Reset(); }

std::vector<FakeCommand> FakeDriver::Take() {
  std::vector<FakeCommand> out(commands.begin() + static_cast<long>(taken_), commands.end());
  taken_ = commands.size();
  return out;
}

std::vector<FakeCommand> FakeDriver::Of(int command) const {
  std::vector<FakeCommand> out;
  for (const FakeCommand& c : commands)
    if (c.command == command) out.push_back(c);
  return out;
}

std::string FakeDriver::TakeText() {
  std::ostringstream s;
  bool first = true;
  for (const FakeCommand& c : Take()) {
    if (!first) s << ' ';
    first = false;
    s << c.command << '(';
    for (size_t i = 0; i < c.args.size(); ++i) s << (i ? "," : "") << c.args[i];
    s << ')';
  }
  return s.str();
}

int32_t FakeDriver::Model(const FakeCommand& c) {
  auto arg = [&](size_t i) { return i < c.args.size() ? c.args[i] : 0; };
  switch (c.command) {
    case kPlaySoundVolPanPMPB:
      if (failSounds.count(arg(1))) return 0;
      lastHandle = nextHandle_++;
      live.insert(lastHandle);
      return static_cast<int32_t>(lastHandle);
    case kPlayVAGStreamByLoc:
      if (failLocs.count(arg(0))) return 0;
      if (arg(5) != 0) return 0;  // queued behind a playing stream
      lastHandle = nextHandle_++;
      live.insert(lastHandle);
      return static_cast<int32_t>(lastHandle);
    case kSoundIsStillPlaying:
      return live.count(static_cast<unsigned int>(arg(0))) ? arg(0) : 0;
    case kStopSound:
    case kStopVAGStream:
      live.erase(static_cast<unsigned int>(arg(0)));
      return 0;
    case kStopAllSounds:
    case kStopAllStreams:
      live.clear();
      return 0;
    case kInitVAGStreamingEx:
      return 1;
    case kStreamSafeCheckCDIdle:
      return 1;
    default:
      return 0;
  }
}

void FakeDriver::Answer(const Host::Sif::Call& call, const std::vector<FakeCommand>& cmds) {
  std::vector<int32_t> values;
  for (const FakeCommand& c : cmds) values.push_back(answer ? answer(c) : Model(c));
  held_ = {call.receive, call.rsize, values, holdCommands};
}

bool FakeDriver::Serve(unsigned int server, const Host::Sif::Call& call) {
  calls.push_back({server, call.fno, call.ssize, call.rsize,
                   std::vector<uint8_t>(call.send, call.send + (call.send ? call.ssize : 0))});
  if (server == kLoadServerId) {
    const int32_t handle = loadAnswer ? loadAnswer(call.fno, calls.back().send) : nextBank_++;
    heldLoad_ = {call.receive, call.rsize, {handle}, holdLoads};
    if (holdLoads) return false;
    ReleaseLoad();
    return true;
  }
  std::vector<FakeCommand> cmds;
  if (call.fno == kBatch) {
    int32_t n = 0;
    std::memcpy(&n, call.send, 4);
    const uint8_t* at = call.send + 4;
    for (int i = 0; i < n; ++i) {
      SndRecordHeader h;
      std::memcpy(&h, at, 4);
      cmds.push_back({h.command, Words(at + 4, h.size), h.size, true});
      at += RecordLength(h.size);
    }
  } else {
    cmds.push_back({static_cast<int>(call.fno), Words(call.send, call.ssize), call.ssize, false});
  }
  for (const FakeCommand& c : cmds) commands.push_back(c);
  Answer(call, cmds);
  if (holdCommands) return false;
  Release();
  return true;
}

void FakeDriver::Release() {
  if (!held_.receive) return;
  const int n = static_cast<int>(held_.values.size());
  for (int i = 0; i < n; ++i) Put(held_.receive, held_.rsize, i + 1, held_.values[static_cast<size_t>(i)]);
  Put(held_.receive, held_.rsize, 0, kReplyDone);
  if (!firstMarkerOnly) Put(held_.receive, held_.rsize, n + 1, kReplyDone);
  const bool wasHeld = held_.running;
  held_ = {};
  if (wasHeld) Host::Sif::EndCall(kCommandServerId);
}

void FakeDriver::ReleaseLoad() {
  if (!heldLoad_.receive) return;
  Put(heldLoad_.receive, heldLoad_.rsize, 0, heldLoad_.values[0]);
  const bool wasHeld = heldLoad_.running;
  heldLoad_ = {};
  if (wasHeld) Host::Sif::EndCall(kLoadServerId);
}
