// Test kit of the water library: a heap in console main memory, loading a
// writer-made image there (checked, then relocated) and small descriptions
// of flat water, for the water tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/WaterFile.h"
#include "h2owriter/H2oWriter.h"
#include "platform/dma/Dma.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

namespace OndelTest {

// A stack heap over a window of main memory (64 MiB from 16 MiB up, unless
// told otherwise), emptied when constructed.
struct MainArena {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  explicit MainArena(uint32_t offset = 0x01000000u, int32_t bytes = 0x04000000) {
    heap.SetHeap(Host::Mem::MainMemory() + offset, bytes);
    heap.SetName("water test heap");
    alloc.Init(&heap);
  }
  // The address the next 64-byte-aligned block will get.
  uint32_t NextAligned() const { return (heap.tos + 63u) & ~63u; }
};

// Copies the image into the arena (64-byte aligned), checks and relocates
// it. Null when the check refuses it (the diagnostic in *why).
inline OndelEngine::WaterFile* LoadWater(const std::vector<uint8_t>& image, KyrCore::ZAllocator& alloc,
                                         std::string* why = nullptr, const char* name = "test.h2o") {
  void* mem = alloc.zmallocAligned(uint32_t(image.size() + 64), 6);
  std::memcpy(mem, image.data(), image.size());
  char diag[256] = {};
  if (!OndelEngine::WaterFile::Validate(mem, image.size(), name, diag, sizeof diag)) {
    if (why) *why = diag;
    return nullptr;
  }
  auto* wf = static_cast<OndelEngine::WaterFile*>(mem);
  wf->Inflate();
  return wf;
}

// Writes a description; fails the calling test when the writer refuses it.
inline std::vector<uint8_t> Image(const H2oWriter::WaterDesc& desc) {
  std::vector<uint8_t> img;
  std::string error;
  if (!H2oWriter::Write(desc, &img, &error)) {
    ADD_FAILURE() << "writer: " << error;
  }
  return img;
}

// nu x nv flat patches of `size` metres at height z from (x0, y0), one base
// layer (no texture), linked as neighbours.
inline H2oWriter::WaterDesc FlatWater(int nu, int nv, float size, float z, float x0 = 0.0f, float y0 = 0.0f) {
  H2oWriter::WaterDesc d;
  d.name = "FLAT";
  d.layers.push_back({});
  H2oWriter::PatchDesc proto;
  H2oWriter::LayerRefDesc ref;
  for (auto& row : ref.uvia)
    for (auto& c : row) c.i = 128.0f, c.a = 128.0f;
  proto.layers.push_back(ref);
  H2oWriter::AddPatchGrid(d, nu, nv, x0, y0, x0 + size * float(nu), y0 + size * float(nv),
                          [z](float, float) { return z; }, proto);
  return d;
}

// Makes the water library's VU0 program resident (clean DMA and VU state).
inline void LoadPatchProgram() {
  Host::Dma::ResetAll();
  Host::Vu::ClearPrograms();
  OndelEngine::GetOndelVu0MicroCode();
  OndelEngine::RegisterOndelVu0MicroCode();
  KyrEngine::VU0_MPG_Manager::ForceInvalidate();
  KyrEngine::VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());
}

}  // namespace OndelTest
