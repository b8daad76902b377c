// The engine's three VU1 microprograms (main, skinned models, particles).
//
// Each program is native code registered with the host's VU1 under its own
// name; its image is the upload chain (one CNT tag whose VIF words are NOP and
// MPG to address 0, the instructions in blocks of 256, each block after the
// first behind a NOP/MPG pair; then an END tag) whose instruction words name
// the program. A routine starts with VI1 = TOPS, reads its input packet there
// and builds its GS output at TOPS + 256 (TOPS + 110 in the particle program),
// then sends it with XGKICK.
#pragma once

#include <cstdint>

namespace KyrEngine {

constexpr uint32_t cKyrVu1Instructions = 1806;         // CNT QWC 907
constexpr uint32_t cKyrVu1SkinInstructions = 1082;     // CNT QWC 543
constexpr uint32_t cKyrVu1ParticleInstructions = 322;  // CNT QWC 162

// Upload chains (16-byte aligned static data). The first call of any of them
// builds the images and registers the programs.
const void* GetKyrVu1MicroCode();
const void* GetKyrVu1MicroCodeSkin();
const void* GetKyrVu1MicroCodeParticles();
// Registers the three programs again (after the host's registry was cleared).
bool RegisterKyrVu1MicroCode();

// Entries of the main program (MSCAL immediates).
enum KyrVu1Entry : uint32_t {
  cMpgMaterialUpload = 0,
  cMpgPipe_1_XYZ_RGBA_UV_CULL = 2,
  cMpgPipe_N_XYZ_RGBA_UV_CULL = 4,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL = 6,
  cMpgPipe_N_XYZ_RGBA_UV_NOCULL = 8,
  cMpgPipe_1_XYZ_RGBA_UV_CULL_FOG = 16,
  cMpgPipe_N_XYZ_RGBA_UV_CULL_FOG = 18,
  cMpgPipe_1_QUAD_CULL = 20,
  cMpgPipe_N_QUAD_CULL = 22,
  cMpgPipe_1_NC_XYZ_RGBA_UV_CULL = 24,
  cMpgPipe_NC_XYZ_RGBA_UV_NOCULL = 26,
  cMpgPipe1_Preamble = 28,
  cMpgPipe_XYZ_C = 36,
  cMpgPipeDrawMatrixUpload = 38,
  cMpgPipeG4 = 40,
  cMpgPipeGT4 = 42,
  cMpgPipeFT4 = 44,
  cMpgPipeFTS = 46,
  cMpgPipeGT3 = 48,
  cMpgPipeBasicG = 50,
  cMpgUploadMatrixAddress = 52,
  cMpgPipe_Sprite_XYZ = 54,
  cMpgPipe_N_NC_XYZ_RGBA_UV_CULL = 58,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL_FOG = 60,
  cMpgPipe_N_XYZ_RGBA_UV_NOCULL_FOG = 62,
  cMpgPipe_1_XYZ_RGBA_UV_CULL_SCISSOR = 64,
  cMpgPipe_N_XYZ_RGBA_UV_CULL_SCISSOR = 66,
  cMpgPipe_1_XYZ_RGBA_UV_CULL_FOG_SCISSOR = 68,
  cMpgPipe_N_XYZ_RGBA_UV_CULL_FOG_SCISSOR = 70,
};

// Entries of the skinned-model program.
enum KyrVu1SkinEntry : uint32_t {
  cMpgSkinMaterialUpload = 0,
  cMpgUploadBoneMatrixAll = 2,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL_DIFFUSE = 4,
  cMpgPipe_N_XYZ_RGBA_UV_NOCULL_DIFFUSE = 6,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE = 8,
  cMpgPipe_N_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE = 10,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL_DIFFUSE_SPECULAR = 12,
  cMpgPipe_N_XYZ_RGBA_UV_NOCULL_DIFFUSE_SPECULAR = 14,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE_SPECULAR = 16,
  cMpgPipe_N_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE_SPECULAR = 18,
  cMpgPipe_XYZ_RGBA_UV_NOCULL_ALL = 20,
  cMpgPipe_NC_XYZ_RGBA_UV_NOCULL_2BONE = 22,
  cMpgPipe_NC_XYZ_RGBA_UV_NOCULL_3BONE = 24,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL_SKIN = 26,
  cMpgPipe_N_XYZ_RGBA_UV_NOCULL_SKIN = 28,
  cMpgPipe_NC_XYZ_RGBA_UV_NOCULL_SKIN = 30,
  cMpgUploadBoneMatrixA = 32,
  cMpgUploadBoneMatrixAB = 34,
  cMpgUploadBoneMatrixABC = 36,
  cMpgPipe_1_XYZ_RGBA_UV_NOCULL_ENVMAP = 38,
};

// Entries of the particle program.
enum KyrVu1ParticleEntry : uint32_t {
  cMpgParticleMaterialUpload = 0,
  cMpgUpload_ScreenParameters = 2,
  cMpgUpload_ModelParameters = 4,
  cMpgUpload_GiftagParameters = 6,
  cMpgUpload_UVParameters = 8,
  cMpgUpload_ParticleParameters = 10,
  cMpgPipe_Particle = 12,
};

}  // namespace KyrEngine
