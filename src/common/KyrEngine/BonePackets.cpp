#include "common/KyrEngine/BonePackets.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketTemplates.h"

namespace KyrEngine {

alignas(16) UploadBoneMatrixA UploadBoneMatrixA::tmplt;
alignas(16) UploadBoneMatrixAB UploadBoneMatrixAB::tmplt;
alignas(16) UploadBoneMatrixABC UploadBoneMatrixABC::tmplt;
alignas(16) UploadBoneMatrixDiffuse UploadBoneMatrixDiffuse::tmplt;
alignas(16) Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP::tmplt;
alignas(16) UploadBoneMatrixAll UploadBoneMatrixAll::tmplt;
alignas(16) UploadBoneMatrices UploadBoneMatrices::tmplt;

alignas(16) ZRefPacket zref_UploadBoneMatrixA;
alignas(16) ZRefPacket zref_UploadBoneMatrixAB;
alignas(16) ZRefPacket zref_UploadBoneMatrixABC;
alignas(16) ZRefPacket zref_UploadBoneMatrixDiffuse;
alignas(16) ZRefPacket zref_UploadBoneMatrixAll;
alignas(16) ZRefPacket zref_Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP;

namespace {

// The preamble's entry: an empty routine of the main program, a lighting
// routine of the skinned-model program.
constexpr uint32_t cEntryPreambleEnvMap = 10;

// The empty tag the programs read ahead of the matrices.
KyrGifTag EmptyTag() {
  KyrGifTag g;
  g.EOP = 1;
  return g;
}

const KyrMath::Matrix44 kIdentity;
const uint8_t kZeros[16] = {};

// MSCAL, then zeros to the end of the template.
template <class K>
void End(VifDmaConstructor& w, const char* name, int entry) {
  if (entry >= 0) w.AddMSCAL(static_cast<uint32_t>(entry));
  const uint32_t used = w.GetDmaSize();
  w.AddData(kZeros, (16 - used % 16) % 16);
  if (w.GetDmaSize() != sizeof(K) || w.Overflowed())
    KyrCore::zprintf("%s: template of %zu bytes built as %u bytes\n", name, sizeof(K), w.GetDmaSize());
}

// STCYCL, two NOPs, the UNPACK of the tag and the bones, the tag.
template <class K>
void BoneHead(VifDmaConstructor& w, K& t, uint32_t bones) {
  w.SetDMA_NonAligned(&t, sizeof(K));
  w.AddSTCYCL(4, 4);
  w.AddNOP();
  w.AddNOP();
  w.AddUnpack(cVifUNPACK_V4_32, 0, 1 + 4 * bones, true, false);
  w.AddGifTag(EmptyTag());
  for (uint32_t k = 0; k < bones; ++k) w.AddMatrix44(kIdentity);
}

// Zero-fills the data writer to its next 16-byte boundary, copies K's
// template there and links it.
template <class K>
K* AddAligned(VifDmaConstructor* data, VifDmaConstructor* list, const ZRefPacket& ref) {
  const uint32_t pad = static_cast<uint32_t>((16 - (reinterpret_cast<uintptr_t>(data->dmaTop) & 15)) & 15);
  if (!data->HasRoom(pad + sizeof(K)) || !list->HasRoom(sizeof(ZRefPacket))) return nullptr;
  data->AddData(kZeros, pad);
  return Packets::AddTemplate<K>(data, list, ref);
}

// The bone area and the input buffers above it.
void MoveBuffers(VifDmaConstructor& w, uint32_t n) {
  const uint32_t base = UploadBoneMatrixAll::cFirstAddress + 4 * n;
  w.AddBASE(base);
  w.AddOFFSET((1024 - base) / 2);
}

// The tag and (count, address) of a group, into TOPS 0-1.
void GroupHeader(VifDmaConstructor& w, uint32_t count, uint32_t address) {
  w.AddUnpack(cVifUNPACK_V4_32, 0, 2, true, false);
  w.AddGifTag(EmptyTag());
  const uint32_t words[4] = {count, address, 0, 0};
  w.AddData(words, 16);
}

}  // namespace

void UploadBoneMatrixA::SetupTemplate() {
  VifDmaConstructor w;
  BoneHead(w, tmplt, 1);
  End<UploadBoneMatrixA>(w, "UploadBoneMatrixA", cMpgUploadBoneMatrixA);
}

void UploadBoneMatrixAB::SetupTemplate() {
  VifDmaConstructor w;
  BoneHead(w, tmplt, 2);
  End<UploadBoneMatrixAB>(w, "UploadBoneMatrixAB", cMpgUploadBoneMatrixAB);
}

void UploadBoneMatrixABC::SetupTemplate() {
  VifDmaConstructor w;
  BoneHead(w, tmplt, 3);
  End<UploadBoneMatrixABC>(w, "UploadBoneMatrixABC", cMpgUploadBoneMatrixABC);
}

void UploadBoneMatrixDiffuse::SetupTemplate() {
  VifDmaConstructor w;
  w.SetDMA_NonAligned(&tmplt, sizeof tmplt);
  w.AddSTCYCL(4, 4);
  w.AddFLUSHE();
  w.AddNOP();
  w.AddUnpack(cVifUNPACK_V4_32, cVu1ModelMatrix, 4, false, false);
  w.AddMatrix44(kIdentity);
  End<UploadBoneMatrixDiffuse>(w, "UploadBoneMatrixDiffuse", -1);
}

void Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP::SetupTemplate() {
  VifDmaConstructor w;
  w.SetDMA_NonAligned(&tmplt, sizeof tmplt);
  w.AddSTCYCL(4, 4);
  w.AddUnpack(cVifUNPACK_V4_32, 0, 10, true, false);
  w.AddGifTag(EmptyTag());
  w.AddMatrix44(kIdentity);
  w.AddMatrix44(kIdentity);
  w.AddData(kZeros, 16);
  End<Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP>(w, "Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP",
                                                 cEntryPreambleEnvMap);
}

void UploadBoneMatrixA::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpUploadBoneMatrixA, cPacketDoubleBuffered); }
void UploadBoneMatrixAB::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpUploadBoneMatrixAB, cPacketDoubleBuffered); }
void UploadBoneMatrixABC::ImprintRef(ZRefPacket* ref) {
  ref->Imprint(cOpUploadBoneMatrixABC, cPacketDoubleBuffered);
}
void UploadBoneMatrixDiffuse::ImprintRef(ZRefPacket* ref) {
  ref->Imprint(cOpUploadBoneMatrixDiffuse, cPacketDoubleBuffered);
}
void Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP::ImprintRef(ZRefPacket* ref) {
  ref->Imprint(cOpPreamble_XYZ_RGBA_UV_NOCULL_ENVMAP, cPacketDoubleBuffered);
}
void UploadBoneMatrixAll::ImprintRef(ZRefPacket* ref) {
  ref->Imprint(cOpUploadBoneMatrixAll, cPacketDoubleBuffered);
}

// ---------------------------------------------------------------------------
// All the bones.

unsigned UploadBoneMatrixAll::Size(unsigned n) {
  const unsigned g1 = n < cGroupBones ? n : cGroupBones;
  const unsigned g2 = n - g1;
  unsigned end = 68 + 64 * g1;
  if (g2) end += 48 + 64 * g2;
  return (end + 15) & ~15u;
}

float* UploadBoneMatrixAll::Bone(unsigned n, unsigned k) {
  (void)n;
  const unsigned offset = k < cGroupBones ? 64 + 64 * k : 112 + 64 * k;
  return reinterpret_cast<float*>(bytes + offset);
}

bool UploadBoneMatrixAll::SetupTemplate(int n) {
  if (n < 1 || n > static_cast<int>(cMaxBones)) {
    KyrCore::zprintf("UploadBoneMatrixAll: %d bones are not uploaded (1 to %u fit the packet)\n", n, cMaxBones);
    return false;
  }
  const uint32_t bones = static_cast<uint32_t>(n);
  const uint32_t g1 = bones < cGroupBones ? bones : cGroupBones;
  const uint32_t g2 = bones - g1;
  VifDmaConstructor w;
  w.SetDMA_NonAligned(&tmplt, sizeof tmplt);
  w.AddSTCYCL(4, 4);
  w.AddFLUSHA();
  MoveBuffers(w, bones);
  GroupHeader(w, g1, cFirstAddress);
  w.AddNOP();
  w.AddNOP();
  w.AddUnpack(cVifUNPACK_V4_32, cFirstAddress, 4 * g1, false, false);
  for (uint32_t k = 0; k < g1; ++k) w.AddMatrix44(kIdentity);
  w.AddMSCAL(cMpgUploadBoneMatrixAll);
  if (g2) {
    const uint32_t second = cFirstAddress + 4 * cGroupBones;
    GroupHeader(w, g2, second);
    w.AddNOP();
    w.AddUnpack(cVifUNPACK_V4_32, second, 4 * g2, false, false);
    for (uint32_t k = 0; k < g2; ++k) w.AddMatrix44(kIdentity);
    w.AddMSCAL(cMpgUploadBoneMatrixAll);
  }
  w.AddData(kZeros, (16 - w.GetDmaSize() % 16) % 16);
  if (w.GetDmaSize() != Size(bones) || w.Overflowed())
    KyrCore::zprintf("UploadBoneMatrixAll: %u bytes built where %u belong\n", w.GetDmaSize(), Size(bones));
  return true;
}

unsigned UploadBoneMatrices::Size(unsigned n) { return 64 + 64 * n; }

bool UploadBoneMatrices::SetupTemplate(unsigned n, unsigned address) {
  if (n < 1 || n > cMaxBones || address + 4 * n > 1024) {
    KyrCore::zprintf("UploadBoneMatrices: %u bones at qword %u are not uploaded (1 to %u within data memory)\n", n,
                     address, cMaxBones);
    return false;
  }
  VifDmaConstructor w;
  w.SetDMA_NonAligned(&tmplt, sizeof tmplt);
  w.AddSTCYCL(4, 4);
  w.AddFLUSHA();
  MoveBuffers(w, n);
  w.AddNOP();
  w.AddNOP();
  GroupHeader(w, n, address);
  w.AddUnpack(cVifUNPACK_V4_32, address, 4 * n, false, false);
  for (uint32_t k = 0; k < n; ++k) w.AddMatrix44(kIdentity);
  return true;
}

// ---------------------------------------------------------------------------
// Emitters.

namespace Packets {

UploadBoneMatrixA* AddUploadBoneMatrixA(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddAligned<UploadBoneMatrixA>(data, list, zref_UploadBoneMatrixA);
}

UploadBoneMatrixAB* AddUploadBoneMatrixAB(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddAligned<UploadBoneMatrixAB>(data, list, zref_UploadBoneMatrixAB);
}

UploadBoneMatrixABC* AddUploadBoneMatrixABC(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddAligned<UploadBoneMatrixABC>(data, list, zref_UploadBoneMatrixABC);
}

UploadBoneMatrixDiffuse* AddUploadBoneMatrixDiffuse(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddAligned<UploadBoneMatrixDiffuse>(data, list, zref_UploadBoneMatrixDiffuse);
}

Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP* AddUpload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP(VifDmaConstructor* data,
                                                                                     VifDmaConstructor* list) {
  return AddTemplate<Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP>(data, list,
                                                                 zref_Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP);
}

UploadBoneMatrixAll* AddUploadBoneMatrixAll(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n) {
  if (n < 1 || n > UploadBoneMatrixAll::cMaxBones) {
    KyrCore::zprintf("AddUploadBoneMatrixAll: %u bones are not uploaded (1 to %u fit the packet)\n", n,
                     UploadBoneMatrixAll::cMaxBones);
    return nullptr;
  }
  const uint32_t size = UploadBoneMatrixAll::Size(n);
  const uint32_t pad = static_cast<uint32_t>((16 - (reinterpret_cast<uintptr_t>(data->dmaTop) & 15)) & 15);
  if (!data->HasRoom(pad + size) || !list->HasRoom(sizeof(ZRefPacket))) return nullptr;
  data->AddData(kZeros, pad);
  UploadBoneMatrixAll::SetupTemplate(static_cast<int>(n));
  auto* copy = reinterpret_cast<UploadBoneMatrixAll*>(data->AddData(UploadBoneMatrixAll::tmplt.bytes, size));
  AddRef(list, zref_UploadBoneMatrixAll, copy, size / 16);
  return copy;
}

}  // namespace Packets

}  // namespace KyrEngine
