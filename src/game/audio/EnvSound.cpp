/*
 * Plays a course's surroundings: placed sounds and reverb zones read from a text file, turbo gates
 * found among the world's trigger regions, and water loops for each human player. The order is
 * Init, LoadEnvSounds, LoadTurboGates, StartAllSounds, then ProcessGame or ProcessPreRace each
 * frame; LoadEnvSounds clears the gates, so they must be loaded after it. Emitters come from the
 * engine's pool through Allocate and go back through Free, and a null node is how the rest of the
 * code recognises a silent entry. The world pointer is shared by the gate, water and reverb steps
 * and decides how many humans they serve.
 */
#include "game/audio/EnvSound.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/ZFileSystem.h"
#include "common/Ondel/WaterCraft.h"
#include "game/audio/Tokenizer.h"

using KyrMath::Vector3;

namespace {

constexpr int N = cSndNone;
// The sounds an environment file may name, a row a level (Arctic,
// Atlantis, Canyon, City, Hawaii, Jungle, Lake, Swamp). Entries the levels
// leave out are no sound.
constexpr int kSoundList[EnvSound::kNumLevelRows][EnvSound::kRowLength] = {
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, N, cSndCrowdL, cSndLvArcticBlizzard, N, cSndLvArcticCaveWind,
     cSndLvArcticIceBreak, cSndLvArcticFactory, N, N, N, N, N, N},
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, N, cSndCrowdL, N, cSndLvAtlantisUnderTheSea,
     cSndLvAtlantisOcean, cSndLvAtlantisTunnelAmbience, N, N, N, N, N, N, N},
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, N, cSndCrowdL, cSndLvCanyonWind, N, cSndLvCanyonBirds, N,
     cSndLvCanyonMachinery, N, N, N, N, N, N},
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, N, cSndCrowdL, cSndLvCityAmbience, N, N, N, N, N, N, N, N, N, N},
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, N, cSndCrowdL, N, cSndLvHawaiiWoodCrackle,
     cSndLvHawaiiLavaAmbience, cSndLvHawaiiLavaBubbleAmbience, N, cSndLvHawaiiOcean, cSndLvHawaiiSeaGulls,
     cSndLvHawaiiBirdAmbience, N, N, N},
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, N, cSndLvJungleAmbience, cSndLvJungleTribalChant, cSndCrowdL, N,
     N, N, N, N, N, N, N, N},
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, cSndCrowdL, N, N, cSndLvLakeChainsaw, cSndLvLakeDucks,
     cSndLvLakeBirds, N, N, N, N, N, N, N},
    {cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, cSndCrowdL, cSndLvSwampAmbience, cSndLvSwampOcean, N, N, N, N, N,
     N, N, N, N, N},
};

// Serves both as the gate emitter's maximum distance and as the radius within which a gate holds
// an emitter at all.
constexpr float kGateHearing = 64.0f;
constexpr float kSirenSeconds = 2.0f;

// Shared by the whole program and not cleared by Reset, so a dry pool is reported once, not once a
// frame.
bool g_poolDryReported = false;

// Reads the numbers of one file in order; the first bad token makes every
// later read fail and keeps the reason.
class EsReader {
 public:
  // The text is not copied, so buf must outlive the reader.
  EsReader(const char* buf, int len) : buf_(buf), len_(len) {}
  void SkipLine() {
    char line[256];
    getNextLine(buf_, index_, len_, line, sizeof line);
  }
  bool Int(const char* what, int* out) {
    char token[Tokenizer::kMaxToken + 1];
    const int at = index_;
    if (!Token(what, token)) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    // The whole token must be digits: "12a" stops at the a and is refused. The explicit bounds
    // matter where long is wider than int. On failure *out keeps its old value.
    const long v = std::strtol(token, &end, 10);
    if (*end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L)
      return Fail(what, at, "is not an integer");
    *out = int(v);
    return true;
  }
  bool Float(const char* what, float* out) {
    char token[Tokenizer::kMaxToken + 1];
    const int at = index_;
    if (!Token(what, token)) return false;
    char* end = nullptr;
    *out = std::strtof(token, &end);
    // strtof accepts "nan" and "inf" and turns too large a number into infinity; isfinite refuses
    // all three.
    if (*end != '\0' || !std::isfinite(*out)) return Fail(what, at, "is not a finite number");
    return true;
  }
  bool Vec(const char* what, Vector3* out) {
    return Float(what, &out->x) && Float(what, &out->y) && Float(what, &out->z);
  }
  bool Failed() const { return !why_.empty(); }
  const std::string& Why() const { return why_; }
  // Keeps the first reason only, since later reads fail as a consequence of it. Returns false so
  // that a caller can return the call itself.
  bool Fail(const char* what, int at, const char* problem) {
    if (why_.empty()) {
      char text[160];
      std::snprintf(text, sizeof text, "%s %s (byte %d)", what, problem, at);
      why_ = text;
    }
    return false;
  }

 private:
  // The next token into token (kMaxToken + 1 bytes), the index moved past it.
  bool Token(const char* what, char* token) {
    if (Failed()) return false;
    // The length is measured before copying, so an overlong token is an error and not a silently
    // cut number.
    const int n = TokenLength(buf_, index_, len_);
    if (n == 0) return Fail(what, index_, "is missing (the file ends early)");
    if (n > Tokenizer::kMaxToken) return Fail(what, index_, "is longer than 127 characters");
    getNextToken(buf_, index_, len_, token, Tokenizer::kMaxToken + 1);
    return true;
  }
  const char* buf_;
  int len_;
  int index_ = 0;
  std::string why_;
};

}  // namespace

// An index outside the table gives cSndNone, so a bad sound index in a file leaves one silent
// entry and does not fail the load.
int EnvSound::LevelSound(int row, int index) {
  if (row < 0 || row >= kNumLevelRows || index < 0 || index >= kRowLength) return cSndNone;
  return kSoundList[row][index];
}

// Zeroes the counts without freeing anything. Reset walks those counts, so an object in use needs
// Reset before a second Init or its emitters are not given back.
void EnvSound::Init(SndEngine* engine) {
  pSE = engine;
  nSounds = nReverbs = nTurboGates = 0;
  world = nullptr;
}

SndBankEmNode* EnvSound::Allocate(const char* what) {
  SndBankEmNode* node = pSE ? pSE->AllocBankEmitter() : nullptr;
  if (!node && pSE && !g_poolDryReported) {
    std::fprintf(stderr, "EnvSound: no free bank emitter; %s (and any further) stays silent\n", what);
    g_poolDryReported = true;
  }
  return node;
}

// Takes the pointer by reference and nulls it, so freeing twice does nothing and later null tests
// hold.
void EnvSound::Free(SndBankEmNode*& node) {
  if (node && pSE) pSE->FreeBankEmitter(node);
  node = nullptr;
}

void EnvSound::Reset() {
  for (int i = 0; i < nSounds; ++i) Free(sndList[i].sound);
  nSounds = nReverbs = 0;
  for (int i = 0; i < nTurboGates; ++i) {
    Free(turboGates[i].sound);
    turboGates[i].sirenTime = 0.0f;
    turboGates[i].pitchBend = -1.0f;
  }
  nTurboGates = 0;
  // Goes through the full kMaxHumans, not Humans(), because the number of players may have changed
  // since the loops were taken.
  for (int h = 0; h < kMaxHumans; ++h) {
    Free(waterSlowSnd[h]);
    Free(waterMedSnd[h]);
    Free(waterFastSnd[h]);
    curWaterNode[h] = nullptr;
  }
  ResetReverb();
}

bool EnvSound::LoadEnvSounds(const char* fname, EnvWorld* w) {
  const char* name = fname ? fname : "";
  // This first call passes no buffer and is used for the size; the second one below reads the
  // data.
  const uintptr_t size = fname ? KyrCore::ReadBlobFile(fname, nullptr, 0, 0) : 0;
  std::vector<char> image(size);
  if (size == 0 || size > (1u << 24) ||
      KyrCore::ReadBlobFile(fname, reinterpret_cast<unsigned char*>(image.data()), int(size), 0) == 0) {
    std::fprintf(stderr, "ReadEnvFile() - Invalid file \"%s\"\n", name);
    Reset();
    world = w;
    return false;
  }
  return LoadEnvSounds(image.data(), int(size), name, w);
}

// Reads the text strictly in order: a header line, sound count, level row, the sounds, zone count,
// the zones. Reset comes first, so a failed load leaves no sounds of the previous course behind.
bool EnvSound::LoadEnvSounds(const char* buf, int len, const char* name, EnvWorld* w) {
  Reset();
  world = w;
  if (!buf || len <= 0) {
    std::fprintf(stderr, "ReadEnvFile() - Invalid file \"%s\"\n", name);
    return false;
  }
  EsReader in(buf, len);
  in.SkipLine();  // "<ES v1.1>"
  int count = 0, row = 0;
  if (in.Int("the sound count", &count) && count < 0) in.Fail("the sound count", 0, "is negative");
  if (in.Int("the level row", &row) && (row < 0 || row >= kNumLevelRows)) in.Fail("the level row", 0, "is not 0 to 7");
  // A count larger than the file holds ends at the first missing token, since Failed stops the
  // loop.
  for (int i = 0; i < count && !in.Failed(); ++i) {
    int kind = 0, index = 0;
    SoundInfo s;
    in.Int("a sound's kind", &kind);
    in.Int("a sound's index", &index);
    in.Float("a sound's distance", &s.min);
    in.Float("a sound's distance", &s.max);
    in.Vec("a sound's position", &s.ptA);
    // Kind 0 is global, 1 a point and anything else a line. Only a line has a second position in
    // the file, so a wrong kind here would shift the meaning of the numbers that follow.
    s.type = kind == 0 ? SndBankEmitter::c3DGlobal : kind == 1 ? SndBankEmitter::c3DPoint : SndBankEmitter::c3DLine;
    if (s.type == SndBankEmitter::c3DLine) in.Vec("a line's second end", &s.ptB);
    else s.ptB = s.ptA;
    s.sound_id = LevelSound(row, index);
    // Sounds beyond the limit are still read, to keep the position in the text right for the
    // zones, and then dropped.
    if (!in.Failed() && nSounds < cMaxNumEnvSounds) sndList[nSounds++] = s;
  }
  if (in.Int("the zone count", &count) && count < 0) in.Fail("the zone count", 0, "is negative");
  int skipped = 0;
  for (int i = 0; i < count && !in.Failed(); ++i) {
    int depth = 0;
    Vector3 c[4];
    in.Int("a zone's depth", &depth);
    for (Vector3& corner : c) in.Vec("a zone's corner", &corner);
    if (in.Failed() || nReverbs >= cMaxNumEnvReverbs) continue;
    TriggerPlane& plane = planes_[nReverbs];
    plane.Reset();
    plane.InitPlane(c[0], c[1], c[2], c[3]);
    // nReverbs has not moved yet, so the next zone reuses this plane's slot.
    if (!plane.Spans()) {
      ++skipped;
      continue;
    }
    reverbList[nReverbs].start = &plane;
    reverbList[nReverbs].depth = depth;
    ++nReverbs;
  }
  // All or nothing: one bad token discards the sounds and zones already accepted.
  if (in.Failed()) {
    std::fprintf(stderr, "ReadEnvFile() - \"%s\": %s; no environment sounds\n", name, in.Why().c_str());
    Reset();
    world = w;
    return false;
  }
  if (skipped > 0)
    std::fprintf(stderr, "ReadEnvFile() - \"%s\": %d reverb zone(s) whose corners span no plane skipped\n", name,
                 skipped);

  // The loops are only prepared here; StartAllSounds plays them. The world must already know its
  // number of humans, or no loops are taken.
  const int humans = Humans();
  for (int h = 0; h < humans; ++h) {
    struct {
      SndBankEmNode** node;
      int sound;
      const char* label;
    } loops[3] = {{&waterSlowSnd[h], cSndWaterRushingSlow, "WaterS"},
                  {&waterMedSnd[h], cSndWaterRushing, "WaterM"},
                  {&waterFastSnd[h], cSndWaterRapids, "WaterF"}};
    for (auto& loop : loops) {
      *loop.node = Allocate(loop.label);
      if (!*loop.node) continue;
      SndBankEmitter* em = (*loop.node)->em;
      em->SetSound(loop.sound);
      em->SetType(SndBankEmitter::c2D);
      em->SetLabel(loop.label);
    }
    curWaterNode[h] = waterSlowSnd[h];
  }
  return true;
}

void EnvSound::LoadTurboGates(EnvWorld* w) {
  if (w) world = w;
  for (int i = 0; i < nTurboGates; ++i) Free(turboGates[i].sound);
  nTurboGates = 0;
  if (!world) return;
  const int n = world->NumTriggerRegions();
  for (int i = 0; i < n && nTurboGates < cMaxNumTurboGates; ++i) {
    int type = 0;
    Vector3 edges[3], corner;
    if (!world->TriggerRegion(i, &type, edges, &corner)) continue;
    // Bits 8 to 15 of the type must be 1: 0x0103 is a turbo gate, 0x0203 is not.
    if (((type >> 8) & 0xFF) != 1) continue;
    TurboGateInfo& g = turboGates[nTurboGates++];
    g = TurboGateInfo{};
    // The region's index doubles as the id that ProcessTurboGates compares with HumanLastTrigger.
    g.triggerID = i;
    // Half of each edge from the corner is the middle of the box: corner (0, 0, 0) with edges (10,
    // 0, 0), (0, 4, 0) and (0, 0, 6) gives (5, 2, 3).
    g.pos = corner + (edges[0] + edges[1] + edges[2]) * 0.5f;
  }
}

void EnvSound::StartAllSounds(EnvWorld* w) {
  if (w) world = w;
  for (int i = 0; i < nSounds; ++i) {
    SoundInfo& s = sndList[i];
    // Skipping entries that already have an emitter lets this run twice without taking a second
    // one.
    if (s.sound_id == cSndNone || s.sound) continue;
    char label[64];
    std::snprintf(label, sizeof label, "ES_Sound%d", i);
    s.sound = Allocate(label);
    if (!s.sound) continue;
    SndBankEmitter* em = s.sound->em;
    em->SetPosition(s.ptA, s.ptB);
    em->SetSound(s.sound_id);
    em->SetType(s.type);
    // A starting value; ProcessSounds changes it to the closest listener each frame.
    em->SetListener(pSE->GetListener(0));
    em->SetMinMaxDist(s.min, s.max);
    em->SetLabel(label);
    em->Play(0.0f, 0);
  }
  for (int h = 0; h < Humans(); ++h)
    for (SndBankEmNode* node : {waterSlowSnd[h], waterMedSnd[h], waterFastSnd[h]})
      if (node) {
        // Starts silent, and ProcessWater raises the one loop that fits the current.
        node->em->SetVolume(0.0f);
        node->em->Play(0.0f, 0);
      }
  // A gate's emitter stopped with the other sounds starts again too (else
  // a gate heard when the race stopped would stay silent).
  for (int g = 0; g < nTurboGates; ++g)
    if (turboGates[g].sound && !turboGates[g].sound->em->Active()) turboGates[g].sound->em->Play(0.0f, 0);
  // Without this, the jump from the last position to the new start could count as crossing a zone.
  havePrevPos_ = false;
  prevPos = Vector3(0, 0, 0);
  ResetReverb();
}

// Placed sounds give their emitters back, while gates and water loops are merely stopped and keep
// theirs. StartAllSounds relies on this: it allocates the former anew and replays the latter.
void EnvSound::StopAllSounds(EnvWorld* w) {
  if (w) world = w;
  for (int i = 0; i < nSounds; ++i) Free(sndList[i].sound);
  for (int i = 0; i < nTurboGates; ++i)
    if (turboGates[i].sound) turboGates[i].sound->em->Stop();
  for (int h = 0; h < kMaxHumans; ++h)
    for (SndBankEmNode* node : {waterSlowSnd[h], waterMedSnd[h], waterFastSnd[h]})
      if (node) node->em->Stop();
}

// Sets current and target together, so the depth jumps to the default without a fade.
void EnvSound::ResetReverb() {
  curDepth = targetDepth = kDefaultDepth;
  if (pSE) pSE->SetReverbDepth(kDefaultDepth);
}

void EnvSound::ProcessGame() {
  ProcessReverb();
  ProcessSounds();
  ProcessTurboGates();
  ProcessWater();
}

// Leaves out reverb and water, whose depth and volumes stay as they were.
void EnvSound::ProcessPreRace() {
  ProcessSounds();
  ProcessTurboGates();
}

SndBankEmitter* EnvSound::WaterLoop(int human, int which) const {
  if (human < 0 || human >= kMaxHumans) return nullptr;
  SndBankEmNode* node = which == 0 ? waterSlowSnd[human] : which == 1 ? waterMedSnd[human] : waterFastSnd[human];
  return node ? node->em : nullptr;
}

// Clamped to 0..kMaxHumans, which keeps the per-player arrays in bounds. Without a world it is 0,
// so the loops in ProcessTurboGates and ProcessWater do not run and may use world unchecked.
int EnvSound::Humans() const {
  const int n = world ? world->NumHumans() : 0;
  return n < 0 ? 0 : n > kMaxHumans ? kMaxHumans : n;
}

SndListener* EnvSound::ClosestListener(const Vector3& p) const {
  return pSE ? pSE->GetClosestListener(p, Humans()) : nullptr;
}

void EnvSound::ProcessSounds() {
  if (!pSE) return;
  const int humans = Humans();
  for (int i = 0; i < nSounds; ++i) {
    SoundInfo& s = sndList[i];
    if (!s.sound) continue;
    // A line is measured along both its ends, other types from ptA alone.
    SndListener* l = s.type == SndBankEmitter::c3DLine ? pSE->GetClosestListener(s.ptA, s.ptB, humans)
                                                      : pSE->GetClosestListener(s.ptA, humans);
    if (l) s.sound->em->SetListener(l);
  }
}

// The engine takes a single depth, which follows listener 0, so this runs with exactly one human.
// The target stays until another zone is crossed.
void EnvSound::ProcessReverb() {
  if (!pSE || Humans() != 1) return;
  SndListener* l = pSE->GetListener(0);
  if (!l) return;
  const Vector3 p = l->GetPosition();
  if (havePrevPos_) {
    // If one frame's movement crosses several planes, the last in the list sets the target.
    for (int i = 0; i < nReverbs; ++i)
      if (reverbList[i].start && reverbList[i].start->CrossesPlane(prevPos, p)) targetDepth = reverbList[i].depth;
  }
  if (curDepth != targetDepth) {
    // Moves one step a frame and stops exactly on the target: with a step of 4, going from 10 to
    // 17 would give 14, then 17.
    if (curDepth < targetDepth) curDepth = curDepth + kDepthStep < targetDepth ? curDepth + kDepthStep : targetDepth;
    else curDepth = curDepth - kDepthStep > targetDepth ? curDepth - kDepthStep : targetDepth;
    pSE->SetReverbDepth(curDepth);
  }
  prevPos = p;
  havePrevPos_ = true;
}

void EnvSound::ProcessTurboGates() {
  if (!pSE) return;
  const int humans = Humans();
  for (int h = 0; h < humans; ++h) {
    const int trigger = world->HumanLastTrigger(h);
    if (trigger < 0) continue;
    // The siren is set back to its full time in each frame where a human's last trigger is this
    // gate; the countdown runs out only after that ends.
    for (int g = 0; g < nTurboGates; ++g)
      if (turboGates[g].triggerID == trigger) turboGates[g].sirenTime = kSirenSeconds;
  }
  // Siren time and pitch advance for distant gates too, so a gate coming into hearing has the
  // right pitch at once.
  for (int g = 0; g < nTurboGates; ++g) {
    TurboGateInfo& gate = turboGates[g];
    if (gate.sirenTime <= frameTime) {
      gate.sirenTime = 0.0f;
      // After the siren the pitch glides from 1 down by 0.1 a frame, taking about 19 frames to
      // reach -0.9, where it snaps to -1. The snap also holds an idle gate: -1.1 goes back to -1.
      gate.pitchBend -= 0.1f;
      if (gate.pitchBend <= -0.9f) gate.pitchBend = -1.0f;
    } else {
      gate.pitchBend = 1.0f;
      gate.sirenTime -= frameTime;
    }
    SndListener* l = ClosestListener(gate.pos);
    if (l && l->GetDistance(gate.pos) < kGateHearing) {
      // Taking the emitter only within hearing spares the pool. If none was free, the next frame
      // tries again.
      if (!gate.sound) {
        char label[64];
        std::snprintf(label, sizeof label, "TurboGate%d", g);
        gate.sound = Allocate(label);
        if (gate.sound) {
          SndBankEmitter* em = gate.sound->em;
          em->SetSound(cSndTurboGateIdle);
          em->SetType(SndBankEmitter::c3DPoint);
          em->SetMinMaxDist(24.0f, kGateHearing);
          em->SetPosition(gate.pos);
          em->SetLabel(label);
          em->SetListener(l);
          em->Play(0.0f, 0);
        }
      }
      if (gate.sound) {
        gate.sound->em->SetListener(l);
        gate.sound->em->SetPitchBend(gate.pitchBend);
      }
    } else {
      Free(gate.sound);
    }
  }
}

void EnvSound::ProcessWater() {
  const int humans = Humans();
  for (int h = 0; h < humans; ++h) {
    // Muting the three loops first leaves at most one audible, and silence when the craft is
    // missing, in the air or in still water.
    for (SndBankEmNode* node : {waterSlowSnd[h], waterMedSnd[h], waterFastSnd[h]})
      if (node) node->em->SetVolume(0.0f);
    const OndelEngine::WaterCraft* craft = world->HumanCraft(h);
    if (!craft || craft->GetAirZ() > 0.0f) continue;
    // Louder the further GetAirZ lies below zero: 0 gives 1.0, -25 gives 1.5, -50 gives 2.0. There
    // is no upper limit here.
    const float v = (50.0f - craft->GetAirZ()) * 0.02f;
    const float current = craft->GetAverageCurrent();
    // Tested from the fastest down: a current of 0.15 picks the medium loop, and below 0.01 none
    // plays.
    SndBankEmNode* loop = current >= 0.2f   ? waterFastSnd[h]
                          : current >= 0.1f  ? waterMedSnd[h]
                          : current >= 0.01f ? waterSlowSnd[h]
                                             : nullptr;
    if (!loop) continue;
    loop->em->SetVolume(v);
    curWaterNode[h] = loop;
  }
}
