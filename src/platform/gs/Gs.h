// The host's Graphics Synthesizer: local memory, the general-purpose and
// privileged registers, image transfers, CLUT loads, the rasterizer and the
// display read circuits, all in software.
//
// One instance (Instance()) stands for the console's GS: the GIF delivers to
// it through the GsPort interface, the graphics library calls reach it, and
// the window or headless output asks it for the displayed picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gs/GsMemory.h"
#include "platform/gif/GsPort.h"
#include "platform/gs/GsRegs.h"

namespace Host {

struct GsVertex {
  int32_t x, y;  // window coordinates (after XYOFFSET), 12.4 fixed point
  uint32_t z;
  uint8_t r, g, b, a;
  float s, t, q;
  uint32_t u, v;  // 10.4 texel coordinates
  uint8_t f;
};

class GsTextureCache;
struct GsDraw;

class Gs final : public GsPort {
 public:
  static constexpr int kPictureWidth = 640;
  static constexpr int kPictureHeight = 448;

  Gs();
  ~Gs() override;
  Gs(const Gs&) = delete;
  Gs& operator=(const Gs&) = delete;

  // The console's GS.
  static Gs& Instance();

  // GsPort.
  void WriteRegister(uint32_t reg, uint64_t value) override;
  void WriteImage(const void* data, size_t bytes) override;
  size_t ReadImage(void* out, size_t bytes) override;
  // PACKED data decoded straight into the registers and the vertex queue.
  size_t WritePacked(GifPackedLoop& loop, const uint8_t* qwords, size_t n) override;

  // Last value written to a general-purpose register (0 when never written).
  uint64_t Register(uint32_t reg) const { return reg < GsReg::kCount ? regs_[reg] : 0; }

  // Privileged registers, by offset from 0x12000000 (GsReg::PMODE ...).
  void WritePriv(uint32_t offset, uint64_t value);
  uint64_t ReadPriv(uint32_t offset) const;

  // GS reset: drawing state, vertex queue, transfer and CLUT state back to
  // their power-up values. Local memory and the privileged display registers
  // other than PMODE are kept; PMODE switches both read circuits off.
  void Reset();
  // Abandons an image transfer in progress (the GIF paths were reset).
  void ResetPath();

  // The displayed picture: 640 x 448 RGBA bytes (alpha 255), produced by the
  // two read circuits and the merge circuit from the privileged registers.
  // In interlaced field mode (SMODE2 INT 1, FFMD 1) the lines of the field
  // now displayed come from the registers and the other lines are those the
  // previous field showed (kept by BeginField): two fields woven.
  void RenderPicture(uint8_t* rgba) const;
  std::vector<uint8_t> Picture() const;
  // What the picture depends on outside field mode: local memory's write
  // count and the display registers. Two equal valid keys stand for the same
  // picture, so a caller keeping the last one need not read it out again.
  // In field mode (where the picture weaves two fields) the key is not valid.
  struct PictureKey {
    bool valid = false;
    uint64_t writes = 0;
    uint64_t regs[7] = {};
    bool operator==(const PictureKey&) const = default;
  };
  PictureKey CurrentPictureKey() const;

  // The vertical blank: field `parity` (0 even, 1 odd) starts. Sets the CSR's
  // FIELD bit (before the vertical-blank handlers run).
  void BeginField(int parity);
  // After the handlers: in interlaced field mode the new field's lines are
  // read out and kept for weaving with the next field.
  void ShowField();
  // Forgets the kept field (its lines show black).
  void ClearFields();

  GsMemory& Memory() { return *mem_; }
  const GsMemory& Memory() const { return *mem_; }

  // The CLUT buffer (512 halfwords; 32-bit entries keep their upper halves
  // 256 halfwords above their lower ones).
  const uint16_t* ClutBuffer() const { return clut_; }

  // True while a host-to-local transfer still expects image data.
  bool TransferPending() const { return xfer_.active; }

  // Counters for tests and benchmarks.
  struct Stats {
    uint64_t primitives = 0;
    uint64_t pixels = 0;  // pixels that reached the pixel pipeline
    uint64_t fastPixels = 0;  // of those, drawn by the vectorised spans
  };
  const Stats& GetStats() const { return stats_; }
  // Decoded textures held, and textures decoded so far.
  size_t TextureCacheEntries() const;
  uint64_t TextureDecodes() const;

 private:
  struct Transfer {
    bool active = false;
    uint32_t dir = 0;
    uint32_t bp = 0, bw = 0, psm = 0;
    uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
    uint32_t x = 0, y = 0;  // next pixel, relative to (x0, y0)
    uint64_t bitBuf = 0;    // bits carried between data chunks
    unsigned bitCount = 0;
  };

  // WriteRegister's work, inlined where the register is a constant.
  void SetRegister(uint32_t reg, uint64_t value);
  void Kick(uint64_t value, bool xyzf, bool draw);
  void DrawQueued();
  void StartTransfer();
  void TransferPixels(const uint8_t* data, size_t bytes);
  void LocalToLocal();
  void WriteTex0(int ctx, uint64_t value);
  void ClutLoad(uint64_t tex0);
  void PrepareDraw();
  // The picture lines of one parity (0, 1), or all (-1), from the registers.
  void RenderLines(uint8_t* out, int parity) const;

  std::unique_ptr<GsMemory> mem_;
  std::unique_ptr<GsTextureCache> texCache_;
  std::unique_ptr<GsDraw> draw_;
  bool drawDirty_ = true;

  uint64_t regs_[GsReg::kCount] = {};
  uint64_t priv_[0x110] = {};  // by offset / 16

  // Vertex state. The queue's vertices in drawing order are *slot_[0..2]: a
  // vertex is written once into its slot, and strips and fans move the
  // pointers, not the vertices.
  GsVertex cur_{};
  GsVertex queue_[3]{};
  GsVertex* slot_[3] = {&queue_[0], &queue_[1], &queue_[2]};
  int queued_ = 0;

  // CLUT.
  uint16_t clut_[512] = {};
  uint32_t cbp0_ = 0, cbp1_ = 0;
  uint32_t clutId_ = 0;  // the texture cache's name for clut_'s contents

  Transfer xfer_;
  std::vector<uint8_t> readBack_;
  size_t readPos_ = 0;

  Stats stats_;

  // Interlaced field mode: the picture lines the fields showed, as shown.
  std::vector<uint8_t> fields_;
};

}  // namespace Host
