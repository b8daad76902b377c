#include "common/KyrEngine/Microcode/KyrMicrocode.h"

#include "common/KyrEngine/Microcode/Vu1Kit.h"

namespace KyrEngine {
namespace {

constexpr const char* kMainName = "KyrVu1MicroCode";
constexpr const char* kSkinName = "KyrVu1MicroCodeSkin";
constexpr const char* kParticleName = "KyrVu1MicroCodeParticles";

// Images with their END tags: 16 + QWC * 16 + 16 bytes.
alignas(16) uint8_t gMain[16 + 907 * 16 + 16];
alignas(16) uint8_t gSkin[16 + 543 * 16 + 16];
alignas(16) uint8_t gParticles[16 + 162 * 16 + 16];

bool Build() {
  static_assert(sizeof gMain == 16 + 907 * 16 + 16);
  Host::Vu::WriteImage(gMain, kMainName, cKyrVu1Instructions, true);
  Host::Vu::WriteImage(gSkin, kSkinName, cKyrVu1SkinInstructions, true);
  Host::Vu::WriteImage(gParticles, kParticleName, cKyrVu1ParticleInstructions, true);
  return RegisterKyrVu1MicroCode();
}

void EnsureBuilt() {
  static const bool built = Build();
  (void)built;
}

}  // namespace

bool RegisterKyrVu1MicroCode() {
  bool ok = Host::Vu::RegisterProgram(kMainName, cKyrVu1Instructions, Vu1::kMainEntries, Vu1::kMainEntryCount);
  ok = Host::Vu::RegisterProgram(kSkinName, cKyrVu1SkinInstructions, Vu1::kSkinEntries, Vu1::kSkinEntryCount) && ok;
  ok = Host::Vu::RegisterProgram(kParticleName, cKyrVu1ParticleInstructions, Vu1::kParticleEntries,
                                 Vu1::kParticleEntryCount) &&
       ok;
  return ok;
}

const void* GetKyrVu1MicroCode() {
  EnsureBuilt();
  return gMain;
}
const void* GetKyrVu1MicroCodeSkin() {
  EnsureBuilt();
  return gSkin;
}
const void* GetKyrVu1MicroCodeParticles() {
  EnsureBuilt();
  return gParticles;
}

}  // namespace KyrEngine
