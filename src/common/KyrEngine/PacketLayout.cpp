#include "common/KyrEngine/PacketLayout.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/PacketTemplates.h"

namespace KyrEngine::PacketLayout {

namespace {

constexpr uint32_t cRowAndMaskBytes = 20 + 8;

uint32_t Round4(uint32_t n) { return (n + 3u) & ~3u; }

uint32_t Word(const void* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

void PutWord(void* p, uint32_t w) { std::memcpy(p, &w, 4); }

// An UNPACK code with its count (NUM takes the low 8 bits) and address.
uint32_t Patched(uint32_t code, uint32_t num, uint32_t qword) {
  constexpr uint32_t cNum = 0xFFu << 16, cAddr = 0x3FFu;  // KyrVifCodeUNPACK's NUM and ADDR
  return (code & ~(cNum | cAddr)) | (num & 0xFFu) << 16 | (qword & cAddr);
}

}  // namespace

Where Locate(const Kind& k, uint32_t n) {
  Where w{};
  uint32_t off = k.headBytes - 4u;
  uint32_t qw = k.firstQword;
  uint32_t top = k.firstQword;
  // Addresses first: a flag stream takes the address of the stream after it.
  for (uint32_t i = 0; i < k.streamCount; ++i) {
    w.num[i] = k.streams[i].perUnit * n;
    w.qword[i] = qw;
    if (!k.streams[i].sharesQwords) qw += w.num[i];
    if (w.qword[i] + w.num[i] > top) top = w.qword[i] + w.num[i];
  }
  for (uint32_t i = 0; i < k.streamCount; ++i) {
    const Stream& s = k.streams[i];
    if (i > 0 && s.rowAndMask) off += cRowAndMaskBytes;
    w.unpack[i] = off;
    w.data[i] = off + 4u;
    w.bytes[i] = s.elemBytes * w.num[i];
    off = w.data[i] + Round4(w.bytes[i]);
  }
  w.mscal = off;
  w.end = off + 4u;
  w.inputQwords = top;
  return w;
}

uint32_t InputQwords(const Kind& k, uint32_t n) { return Locate(k, n).inputQwords; }

uint32_t MaxN(const Kind& k) {
  uint32_t perUnit = 0;
  for (uint32_t i = 0; i < k.streamCount; ++i)
    if (!k.streams[i].sharesQwords) perUnit += k.streams[i].perUnit;
  return (cMaxInputQwords - k.firstQword) / perUnit;
}

uint32_t Nloop(const void* packet, uint32_t tagOffset) { return Word(At<uint8_t>(packet, tagOffset)) & 0x7FFFu; }

void WriteBody(VifDmaConstructor& w, const Kind& k, uint32_t templateBytes) {
  if (w.GetDmaSize() != k.headBytes - 4u)
    KyrCore::zprintf("%s: template head of %u bytes where %u belong\n", k.name, w.GetDmaSize(), k.headBytes - 4u);
  static const uint8_t zeros[64] = {};
  const Where at = Locate(k, k.unitN);
  for (uint32_t i = 0; i < k.streamCount; ++i) {
    const Stream& s = k.streams[i];
    if (i > 0 && s.rowAndMask) {
      w.AddSTROW(s.row[0], s.row[1], s.row[2], s.row[3]);
      w.AddSTMASK(s.mask);
    }
    w.AddUnpack(static_cast<VifCodeCMD>(s.cmd), at.qword[i], at.num[i], true, s.usn);
    for (uint32_t left = Round4(at.bytes[i]); left;) {
      const uint32_t chunk = left < sizeof zeros ? left : sizeof zeros;
      w.AddData(zeros, chunk);
      left -= chunk;
    }
  }
  w.AddMSCAL(k.mscal);
  // The template's primitive tag counts the template's elements.
  if (w.dmaBase && k.tagOffset + 4u <= templateBytes) {
    const uint32_t tag = Word(w.dmaBase + k.tagOffset);
    PutWord(w.dmaBase + k.tagOffset, (tag & ~0x7FFFu) | k.unitN);
  }
  if (w.GetDmaSize() <= templateBytes) w.AddData(zeros, templateBytes - w.GetDmaSize());
  if (w.GetDmaSize() != templateBytes || w.Overflowed() || templateBytes != k.allocSize(k.unitN))
    KyrCore::zprintf("%s: template of %u bytes built as %u bytes\n", k.name, templateBytes, w.GetDmaSize());
}

uint8_t* Build(VifDmaConstructor* data, VifDmaConstructor* list, const Kind& k, const void* tmplt,
               const ZRefPacket& ref, uint32_t n) {
  const uint32_t maxN = MaxN(k);
  if (n == 0 || n > maxN) {
    KyrCore::zprintf("%s: a packet of %u elements is not built (1 to %u fit one VU1 input buffer)\n", k.name, n,
                     maxN);
    return nullptr;
  }
  const uint32_t size = k.allocSize(n);
  if (!data->HasRoom(size) || !list->HasRoom(sizeof(ZRefPacket))) return nullptr;
  uint8_t* p = data->dmaTop;
  data->Advance(size);

  const Where from = Locate(k, k.unitN);
  const Where to = Locate(k, n);
  std::memcpy(p, tmplt, k.headBytes);
  const uint32_t tag = Word(p + k.tagOffset);
  PutWord(p + k.tagOffset, (tag & ~0x7FFFu) | (n & 0x7FFFu));
  const uint8_t* t = static_cast<const uint8_t*>(tmplt);
  for (uint32_t i = 0; i < k.streamCount; ++i) {
    if (i > 0 && k.streams[i].rowAndMask)
      std::memcpy(p + to.unpack[i] - cRowAndMaskBytes, t + from.unpack[i] - cRowAndMaskBytes, cRowAndMaskBytes);
    PutWord(p + to.unpack[i], Patched(Word(t + from.unpack[i]), to.num[i], to.qword[i]));
    // The bytes that pad the stream to a whole word.
    const uint32_t pad = Round4(to.bytes[i]) - to.bytes[i];
    std::memset(p + to.data[i] + to.bytes[i], 0, pad);
  }
  PutWord(p + to.mscal, Word(t + from.mscal));
  std::memset(p + to.end, 0, size - to.end);
  Packets::AddRef(list, ref, p, size / 16);
  return p;
}

KyrGifTag PrimitiveTag(uint32_t prim, uint32_t attributes, std::initializer_list<uint32_t> regs) {
  KyrGifTag g;
  g.EOP = 1;
  g.PRE = 1;
  g.PRIM = prim;
  g.IIP = (attributes & cIIP) ? 1 : 0;
  g.TME = (attributes & cTME) ? 1 : 0;
  g.FGE = (attributes & cFGE) ? 1 : 0;
  g.ABE = (attributes & cABE) ? 1 : 0;
  g.AA1 = (attributes & cAA1) ? 1 : 0;
  g.FST = (attributes & cFST) ? 1 : 0;
  g.FLG = cGifPACKED;
  g.NREG = regs.size() & 0xF;
  uint64_t descriptors = 0;
  uint32_t k = 0;
  for (uint32_t r : regs) descriptors |= uint64_t(r & 0xF) << (4 * k++);
  std::memcpy(reinterpret_cast<uint8_t*>(&g) + 8, &descriptors, 8);  // REGS0 to REGS15
  return g;
}

KyrGifTag ContextTag(uint32_t pairs) {
  KyrGifTag g;
  g.NLOOP = pairs;
  g.FLG = cGifPACKED;
  g.NREG = 1;
  g.REGS0 = cGifRegAD;
  return g;
}

void AddTextureContext(VifDmaConstructor& w, bool withColor) {
  w.AddGifTag(ContextTag(withColor ? 4 : 3));
  KyrGsTex1 tex1;
  tex1.LCM = 1;
  tex1.MMAG = 1;
  tex1.MMIN = 4;
  w.AddAD(&tex1, GifRegAddr::TEX1_1);
  KyrGsTex0 tex0;
  tex0.TCC = 1;
  w.AddAD(&tex0, GifRegAddr::TEX0_1);
  KyrGsClamp clamp;
  clamp.WMS = 1;
  clamp.WMT = 1;
  w.AddAD(&clamp, GifRegAddr::CLAMP_1);
  if (withColor) {
    KyrGsRgbaq color;
    color.Q = 1.0f;
    w.AddAD(&color, GifRegAddr::RGBAQ);
  }
}

}  // namespace KyrEngine::PacketLayout
