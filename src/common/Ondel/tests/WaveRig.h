// A hand-made LOD 0 gridlet for the kernel and wake tests: the gridlet, its
// patch and its grids live in console main memory (patch and gridlet link
// through 32-bit pointers), laid out as the gridlet's own set-up lays them.
#pragma once

#include <cstring>
#include <new>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"
#include "platform/mem/Memory.h"

namespace WaveRigs {

// A bump allocator over a slice of main memory, zero-filled.
struct MainMemoryHeap {
  explicit MainMemoryHeap(uint32_t offset, int32_t bytes = 4 << 20) {
    uint8_t* base = Host::Mem::MainMemory() + offset;
    std::memset(base, 0, size_t(bytes));
    heap.SetHeap(base, bytes);
    alloc.Init(&heap);
  }
  template <class T>
  T* New() {
    return new (alloc.zmallocAligned(sizeof(T), 6)) T();
  }
  float* Floats(size_t n) { return static_cast<float*>(alloc.zmallocAligned(uint32_t(n * 4 + 64), 6)); }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
};

struct GridletRig {
  GridletRig(MainMemoryHeap& mem, OndelEngine::WaterDomain& domain, int n = 8) : size(n) {
    using namespace OndelEngine;
    gld.lod = 0;
    gld.nx = gld.ny = n;
    gld.fnx = gld.fny = float(n);
    gld.hasWaves = true;
    gld.nMaxGridletsSimmed = 1;
    patch = static_cast<WaterSurfacePatch*>(mem.alloc.zmallocAligned(sizeof(WaterSurfacePatch), 4));
    std::memset(static_cast<void*>(patch), 0, sizeof(WaterSurfacePatch));
    g = mem.New<Gridlet>();
    g->wd = &domain;
    g->wsp = patch;
    patch->gridlet.set(g);
    g->gld = &gld;
    g->nx = g->ny = n;
    g->uStep = g->vStep = 1.0f / float(n);
    g->propagationalDensity = float(n) * 0.125f;
    g->zRowSize = (n + 3) / 4 * 4;
    g->zRowSizeBytes = g->zRowSize * 4;
    g->zFieldSizeBytes = g->zRowSizeBytes * n;
    const size_t field = size_t(g->zRowSize) * size_t(n);
    g->zSim[0] = mem.Floats(field);
    g->zSim[1] = mem.Floats(field);
    g->zGrid[0] = mem.Floats(field);
    g->zGrid[1] = mem.Floats(field);
    g->foam = mem.Floats(field);
    g->zNominal = mem.Floats(size_t(g->zRowSize) * size_t(n + 2));
    g->zNominal_CarryRT = mem.Floats(size_t(4) * size_t(n + 2));
    g->xyRowSizeBytes = (n + 2 + 1) / 2 * 16;
    g->xyRowSize = (n + 3) & ~1;
    g->xyGrid = reinterpret_cast<KyrMath::Vector2*>(mem.Floats(size_t(g->xyRowSizeBytes / 4) * size_t(n + 2)));
    g->xyGrid_CarryRT = g->xyGrid + n;
    g->ellapsedFramesSinceBind = 5;
  }
  float& At(float* grid, int j, int i) { return grid[j * g->zRowSize + i]; }
  // Plan positions: sample (j, i) at origin + (i, j) * spacing; the box too.
  void LayOut(float x0, float y0, float spacing) {
    for (int j = 0; j < size + 2; ++j)
      for (int i = 0; i < size + 2; ++i) g->XyRow(j)[i] = KyrMath::Vector2(x0 + spacing * float(i), y0 + spacing * float(j));
    g->clipBox = KyrMath::Box3(x0, y0, 0.0f, x0 + spacing * float(size), y0 + spacing * float(size), 0.0f);
    patch->boundingBox = g->clipBox;
  }
  void Fill(float* grid, float v) {
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) At(grid, j, i) = v;
  }

  int size;
  OndelEngine::GridletLodDescriptor gld;
  OndelEngine::WaterSurfacePatch* patch = nullptr;
  OndelEngine::Gridlet* g = nullptr;
};

// Makes b the right neighbour of a (and a the left of b) with the given code.
inline void LinkLeftRight(GridletRig& a, GridletRig& b, uint32_t code) {
  using OndelEngine::Gridlet;
  a.g->edge[Gridlet::cEdgeRight] = b.g;
  b.g->edge[Gridlet::cEdgeLeft] = a.g;
  a.g->topoCode = (a.g->topoCode & ~(3u << Gridlet::cTCS_Right)) | code << Gridlet::cTCS_Right;
  b.g->topoCode = (b.g->topoCode & ~(3u << Gridlet::cTCS_Left)) | code << Gridlet::cTCS_Left;
}

}  // namespace WaveRigs
