// Graphics interface (GIF) stand-in.
//
// Three paths feed the GIF: PATH1 (XGKICK from VU1 data memory), PATH2 (VIF1
// DIRECT/DIRECTHL) and PATH3 (DMA channel 2). Each path has its own packet
// decoder, so a packet may span several sends on its path. The decoder reads
// GIF tags (NLOOP bits 0-14, EOP 15, PRE 46, PRIM 47-57, FLG 58-59, NREG
// 60-63, REGS 64-127) and delivers:
//   * PACKED data converted to register form (RGBAQ with the Q of the last ST,
//     XYZF2/XYZ2 with ADC to XYZF3/XYZ3, FOG, A+D) through
//     GsPort::WriteRegister, HWREG writes through GsPort::WriteImage;
//   * REGLIST data as raw 64-bit register values;
//   * IMAGE data through GsPort::WriteImage.
// Transfers complete when they are sent, so the paths are never busy. What a
// poll of GIF_STAT sees is modelled on that: the first read after a path has
// carried data (or after channel 2 was started) shows that path in APATH, the
// reads after it show the GIF idle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Host {
class GsPort;
}

namespace Host::Gif {

enum Path : int { kPathIdle = 0, kPath1 = 1, kPath2 = 2, kPath3 = 3 };

// GIF_MODE bits (write-only on the console; kept here).
constexpr uint32_t kModeM3R = 1u << 0;  // mask PATH3
constexpr uint32_t kModeIMT = 1u << 2;  // PATH3 intermittent mode
// GIF_STAT fields.
constexpr uint32_t kStatM3R = 1u << 0;
constexpr uint32_t kStatM3P = 1u << 1;  // PATH3 masked by VIF1 MSKPATH3
constexpr uint32_t kStatIMT = 1u << 2;
constexpr uint32_t kStatApathShift = 10;
constexpr uint32_t kStatApathMask = 3u << kStatApathShift;

// The GS that receives the GIF's output; null drops it.
void SetGs(GsPort* gs);
GsPort* Gs();

// PATH2 and PATH3: count whole qwords of GIF packets.
void Send(int path, const void* qwords, size_t count);
// PATH1: one GIF packet, up to and including the data of the tag with EOP,
// read from VU1 data memory (memQwords qwords, a power of two) from qword
// start on, wrapping at its end. A packet that does not end within memQwords
// qwords is diagnosed and dropped; returns false then.
bool Kick(const void* mem, uint32_t memQwords, uint32_t start);

// True while a packet on the path has begun and its EOP tag's data has not
// all arrived.
bool PacketOpen(int path);
// Forgets a half-received packet of one path.
void ResetPath(int path);

// Registers.
void WriteCtrl(uint32_t value);  // bit 0 RST resets the GIF
void WriteMode(uint32_t value);
uint32_t ReadMode();
uint32_t ReadStat();
// VIF1 MSKPATH3 state (GIF_STAT M3P).
void SetVifPath3Mask(bool masked);
// A transfer on the path has begun (DMA channel 2 for PATH3).
void NoteActive(int path);

// Resets the decoders and registers (not the attached GS).
void Reset();

}  // namespace Host::Gif
