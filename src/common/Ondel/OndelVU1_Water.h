// The water's VU1 program, `OndelMicroCode`: turns rows of gridlet samples
// into textured, alpha-blended triangle strips for the GS.
//
// WaterDomain::Display (WaterRender.cpp) streams, for every layer of every
// visible gridlet, the layer's constants and then the rows of samples into
// VU1 data memory, each row followed (from the second on) by a row kick
// record and an MSCAL. The program keeps the running colour values and the
// transformed previous row between calls, so each sample is transformed once
// per layer. Like the engine's VU1 programs it is native code registered with
// the host's VU1 under its name; its image is the upload chain the display
// list references (one CNT of 474 qwords holding four MPG blocks, 944
// instructions, then an END tag).
//
// Bad input (a row longer than a slot, a kick record naming slots or buffers
// outside data memory) is diagnosed ("vu1:") and draws nothing.
#pragma once

#include <cstdint>

namespace OndelEngine {

constexpr uint32_t cOndelVu1Instructions = 944;  // CNT QWC 474

// Entries (MSCAL immediates: byte address / 8).
enum OndelVu1Entry : uint32_t {
  cWaterPipe_GRID_BASE_ROW_1 = 0,    // byte 0x00 (and 0x10)
  cWaterPipe_GRID_ENVMAP_ROW_1 = 4,  // byte 0x20 (and 0x30)
  cWaterPipe_GRID_FOAM_ROW_1 = 8,    // byte 0x40 (and 0x50)
  cWaterPipe_GRID_MUX_ROW_1 = 12,    // byte 0x60: per-call set-up, then the layer's code
  cWaterPipe_GRID_MUX_ROW_N = 14,    // byte 0x70: the layer's code
};

// Header flag: the area is one grid cell that crosses the view; clip it.
constexpr uint32_t kWaterPipeClipFlag = 0x8000;

// VU1 data memory of the program (qword addresses).
enum OndelVu1Memory : uint32_t {
  kWaterScreenMtx = 0,
  kWaterClipMtx = 4,
  kWaterInvClipScreenMtx = 8,
  kWaterCameraPos = 12,
  kWaterLightDir = 13,
  kWaterGifTag = 14,
  kWaterHeader = 15,       // x entry (+ clip flag), z vertices per row, w 64.0
  kWaterUvia = 16,         // 16-19: value at the first vertex, per column, per row, per-row change of per column
  kWaterKickBase = 20,     // the row kick record, double-buffered (BASE 20, OFFSET 1)
  kWaterRowSlot0 = 31,     // three row slots of kWaterRowSlotQwords
  kWaterRowSlot1 = 100,
  kWaterRowSlot2 = 169,
  kWaterRowSlotQwords = 69,
  kWaterOutOdd = 240,      // output buffer of odd rows
  kWaterOutEven = 633,     // output buffer of even rows
  kWaterClipScratch = 302,
};

// The upload chain (16-byte aligned static data). The first call builds the
// image and registers the program with the host's VU1.
const void* GetOndelVu1MicroCode();
// Registers the program again (after the host's registry was cleared).
bool RegisterOndelVu1MicroCode();

}  // namespace OndelEngine
