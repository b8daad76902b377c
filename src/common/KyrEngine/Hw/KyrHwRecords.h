// Hardware records written into packets: EE DMA tags, VIF codes, GIF tags and
// the GS register values, each with the hardware's named bit fields.
//
// Every record is a little-endian 32- or 64-bit image of the hardware word.
// Reserved bits are named fields too (padN) so that any construction of a
// record, even without braces, starts with every bit zero.
#pragma once

#include <cstdint>

namespace KyrEngine {

// ---------------------------------------------------------------------------
// EE DMA tags.

enum TagID : uint32_t {
  cTagREFE = 0,
  cTagCNT = 1,
  cTagNEXT = 2,
  cTagREF = 3,
  cTagREFS = 4,
  cTagCALL = 5,
  cTagRET = 6,
  cTagEND = 7,
};

// The 64-bit tag itself.
struct KyrDmaShortTag {
  uint32_t QWC : 16 = 0;
  uint32_t MARK : 10 = 0;
  uint32_t PCE : 2 = 0;
  uint32_t ID : 3 = 0;
  uint32_t IRQ : 1 = 0;
  uint32_t ADDR = 0;  // console address (physical, bit 31 = scratchpad)
};
static_assert(sizeof(KyrDmaShortTag) == 8);

// A whole tag qword: the tag and the 64 bits that travel with it (with
// VIF1 as the destination, two VIF codes).
struct KyrDmaTag {
  uint32_t QWC : 16 = 0;
  uint32_t MARK : 10 = 0;
  uint32_t PCE : 2 = 0;
  uint32_t ID : 3 = 0;
  uint32_t IRQ : 1 = 0;
  uint32_t ADDR = 0;
  uint32_t DATA[2] = {0, 0};
};
static_assert(sizeof(KyrDmaTag) == 16);

// ---------------------------------------------------------------------------
// VIF codes.

enum VifCodeCMD : uint32_t {
  cVifNOP = 0,
  cVifSTCYCL = 1,
  cVifOFFSET = 2,
  cVifBASE = 3,
  cVifITOP = 4,
  cVifSTMOD = 5,
  cVifMSKPATH3 = 6,
  cVifMARK = 7,
  cVifFLUSHE = 16,
  cVifFLUSH = 17,
  cVifFLUSHA = 19,
  cVifMSCAL = 20,
  cVifMSCALF = 21,
  cVifMSCNT = 23,
  cVifSTMASK = 32,
  cVifSTROW = 48,
  cVifSTCOL = 49,
  cVifMPG = 74,
  cVifDIRECT = 80,
  cVifDIRECTHL = 81,
  cVifUNPACK_S_32 = 96,
  cVifUNPACK_S_16 = 97,
  cVifUNPACK_S_8 = 98,
  cVifUNPACK_V2_32 = 100,
  cVifUNPACK_V2_16 = 101,
  cVifUNPACK_V2_8 = 102,
  cVifUNPACK_V3_32 = 104,
  cVifUNPACK_V3_16 = 105,
  cVifUNPACK_V3_8 = 106,
  cVifUNPACK_V4_32 = 108,
  cVifUNPACK_V4_16 = 109,
  cVifUNPACK_V4_8 = 110,
  cVifUNPACK_V4_5 = 111,
  cVifUNPACK_MSK_S_32 = 112,
  cVifUNPACK_MSK_S_16 = 113,
  cVifUNPACK_MSK_S_8 = 114,
  cVifUNPACK_MSK_V2_32 = 116,
  cVifUNPACK_MSK_V2_16 = 117,
  cVifUNPACK_MSK_V2_8 = 118,
  cVifUNPACK_MSK_V3_32 = 120,
  cVifUNPACK_MSK_V3_16 = 121,
  cVifUNPACK_MSK_V3_8 = 122,
  cVifUNPACK_MSK_V4_32 = 124,
  cVifUNPACK_MSK_V4_16 = 125,
  cVifUNPACK_MSK_V4_8 = 126,
  cVifUNPACK_MSK_V4_5 = 127,
};

// The 2-bit write controls of STMASK, one per field and write cycle.
enum WriteDataMask : uint32_t {
  cNOP = 0,        // write the unpacked data
  cUseSTROW = 1,   // write the row register
  cUseSTCOL = 2,   // write the column register
  cNoWrite = 3,    // leave the VU memory word as it is
};

struct KyrVifCodeGeneric {
  uint32_t IMMEDIATE : 16 = 0;
  uint32_t NUM : 8 = 0;
  uint32_t CMD : 7 = 0;
  uint32_t IRQ : 1 = 0;
};

struct KyrVifCodeUNPACK {
  uint32_t ADDR : 10 = 0;
  uint32_t pad0 : 4 = 0;
  uint32_t USN : 1 = 0;
  uint32_t FLG : 1 = 0;  // ADDR is relative to the double-buffer pointer TOPS
  uint32_t NUM : 8 = 0;
  uint32_t CMD : 7 = 0;
  uint32_t IRQ : 1 = 0;
};

struct KyrVifCodeSTCYCL {
  uint32_t CL : 8 = 0;
  uint32_t WL : 8 = 0;
  uint32_t NUM : 8 = 0;
  uint32_t CMD : 7 = 0;
  uint32_t IRQ : 1 = 0;
};

struct KyrVifCodeSTMOD {
  uint32_t MODE : 2 = 0;
  uint32_t pad0 : 14 = 0;
  uint32_t NUM : 8 = 0;
  uint32_t CMD : 7 = 0;
  uint32_t IRQ : 1 = 0;
};

struct KyrVifCodeSTMASK {
  KyrVifCodeGeneric code;
  uint32_t MASK = 0;
};

struct KyrVifCodeSTROWorSTCOL {
  KyrVifCodeGeneric code;
  uint32_t R[4] = {0, 0, 0, 0};
};

// A code with a 24-bit immediate (NOP, MARK, the packet-kind NOPs).
struct KyrVifCodeSpecial {
  uint32_t IMMEDIATE : 24 = 0;
  uint32_t CMD : 7 = 0;
  uint32_t IRQ : 1 = 0;
};

static_assert(sizeof(KyrVifCodeGeneric) == 4 && sizeof(KyrVifCodeUNPACK) == 4 && sizeof(KyrVifCodeSTCYCL) == 4 &&
              sizeof(KyrVifCodeSTMOD) == 4 && sizeof(KyrVifCodeSpecial) == 4);
static_assert(sizeof(KyrVifCodeSTMASK) == 8 && sizeof(KyrVifCodeSTROWorSTCOL) == 20);

// ---------------------------------------------------------------------------
// GIF tags.

enum GifTagFLG : uint32_t { cGifPACKED = 0, cGifREGLIST = 1, cGifIMAGE = 2 };
// Register descriptors of a PACKED tag other than the GS register numbers.
enum GifRegDesc : uint32_t { cGifRegAD = 0xE, cGifRegNOP = 0xF };

struct KyrGifTag {
  uint64_t NLOOP : 15 = 0;
  uint64_t EOP : 1 = 0;
  uint64_t pad0 : 30 = 0;
  uint64_t PRE : 1 = 0;
  uint64_t PRIM : 3 = 0;  // primitive type; the attribute bits follow
  uint64_t IIP : 1 = 0;
  uint64_t TME : 1 = 0;
  uint64_t FGE : 1 = 0;
  uint64_t ABE : 1 = 0;
  uint64_t AA1 : 1 = 0;
  uint64_t FST : 1 = 0;
  uint64_t CTXT : 1 = 0;
  uint64_t FIX : 1 = 0;
  uint64_t FLG : 2 = 0;
  uint64_t NREG : 4 = 0;
  uint64_t REGS0 : 4 = 0;
  uint64_t REGS1 : 4 = 0;
  uint64_t REGS2 : 4 = 0;
  uint64_t REGS3 : 4 = 0;
  uint64_t REGS4 : 4 = 0;
  uint64_t REGS5 : 4 = 0;
  uint64_t REGS6 : 4 = 0;
  uint64_t REGS7 : 4 = 0;
  uint64_t REGS8 : 4 = 0;
  uint64_t REGS9 : 4 = 0;
  uint64_t REGS10 : 4 = 0;
  uint64_t REGS11 : 4 = 0;
  uint64_t REGS12 : 4 = 0;
  uint64_t REGS13 : 4 = 0;
  uint64_t REGS14 : 4 = 0;
  uint64_t REGS15 : 4 = 0;
};
static_assert(sizeof(KyrGifTag) == 16);

// GS general-purpose register numbers (the address word of an A+D entry).
enum class GifRegAddr : uint32_t {
  PRIM = 0x00, RGBAQ = 0x01, ST = 0x02, UV = 0x03, XYZF2 = 0x04, XYZ2 = 0x05,
  TEX0_1 = 0x06, TEX0_2 = 0x07, CLAMP_1 = 0x08, CLAMP_2 = 0x09, FOG = 0x0A,
  XYZF3 = 0x0C, XYZ3 = 0x0D,
  TEX1_1 = 0x14, TEX1_2 = 0x15, TEX2_1 = 0x16, TEX2_2 = 0x17,
  XYOFFSET_1 = 0x18, XYOFFSET_2 = 0x19, PRMODECONT = 0x1A, PRMODE = 0x1B,
  TEXCLUT = 0x1C, SCANMSK = 0x22,
  MIPTBP1_1 = 0x34, MIPTBP1_2 = 0x35, MIPTBP2_1 = 0x36, MIPTBP2_2 = 0x37,
  TEXA = 0x3B, FOGCOL = 0x3D, TEXFLUSH = 0x3F,
  SCISSOR_1 = 0x40, SCISSOR_2 = 0x41, ALPHA_1 = 0x42, ALPHA_2 = 0x43,
  DIMX = 0x44, DTHE = 0x45, COLCLAMP = 0x46, TEST_1 = 0x47, TEST_2 = 0x48,
  PABE = 0x49, FBA_1 = 0x4A, FBA_2 = 0x4B, FRAME_1 = 0x4C, FRAME_2 = 0x4D,
  ZBUF_1 = 0x4E, ZBUF_2 = 0x4F,
  BITBLTBUF = 0x50, TRXPOS = 0x51, TRXREG = 0x52, TRXDIR = 0x53, HWREG = 0x54,
  SIGNAL = 0x60, FINISH = 0x61, LABEL = 0x62, NOP = 0x7F,
};

// The second half of an A+D entry.
struct KyrGifRegisterAddress {
  uint32_t ADDR = 0;  // GS register number
  uint32_t PAD = 0;
};
static_assert(sizeof(KyrGifRegisterAddress) == 8);

// ---------------------------------------------------------------------------
// GS register values (64 bits each).

struct KyrGsFRAME {
  uint64_t FBP : 9 = 0;
  uint64_t pad0 : 7 = 0;
  uint64_t FBW : 6 = 0;
  uint64_t pad1 : 2 = 0;
  uint64_t PSM : 6 = 0;
  uint64_t pad2 : 2 = 0;
  uint64_t FBMSK : 32 = 0;
};

struct KyrGsZbuf {
  uint64_t ZBP : 9 = 0;
  uint64_t pad0 : 15 = 0;
  uint64_t PSM : 4 = 0;
  uint64_t pad1 : 4 = 0;
  uint64_t ZMSK : 1 = 0;
  uint64_t pad2 : 31 = 0;
};

struct KyrGsXyoffset {
  uint64_t OFX : 16 = 0;
  uint64_t pad0 : 16 = 0;
  uint64_t OFY : 16 = 0;
  uint64_t pad1 : 16 = 0;
};

struct KyrGsScissor {
  uint64_t SCAX0 : 11 = 0;
  uint64_t pad0 : 5 = 0;
  uint64_t SCAX1 : 11 = 0;
  uint64_t pad1 : 5 = 0;
  uint64_t SCAY0 : 11 = 0;
  uint64_t pad2 : 5 = 0;
  uint64_t SCAY1 : 11 = 0;
  uint64_t pad3 : 5 = 0;
};

struct KyrGsPrmodecont {
  uint64_t AC : 1 = 0;
  uint64_t pad0 : 63 = 0;
};

struct KyrGsColclamp {
  uint64_t CLAMP : 1 = 0;
  uint64_t pad0 : 63 = 0;
};

struct KyrGsDTHE {
  uint64_t DTHE : 1 = 0;
  uint64_t pad0 : 63 = 0;
};

// ZTST: 0 NEVER, 1 ALWAYS, 2 GEQUAL, 3 GREATER. ATST: 0 NEVER, 1 ALWAYS,
// 2 LESS, 3 LEQUAL, 4 EQUAL, 5 GEQUAL, 6 GREATER, 7 NOTEQUAL. AFAIL: 0 KEEP,
// 1 frame buffer only, 2 depth buffer only, 3 RGB only.
struct KyrGsTest {
  uint64_t ATE : 1 = 0;
  uint64_t ATST : 3 = 0;
  uint64_t AREF : 8 = 0;
  uint64_t AFAIL : 2 = 0;
  uint64_t DATE : 1 = 0;
  uint64_t DATM : 1 = 0;
  uint64_t ZTE : 1 = 0;
  uint64_t ZTST : 2 = 0;
  uint64_t pad0 : 45 = 0;
};

struct KyrGS_SCANMSK {
  uint64_t MSK : 2 = 0;
  uint64_t pad0 : 62 = 0;
};

struct KyrGsPrim {
  uint64_t PRIM : 3 = 0;
  uint64_t IIP : 1 = 0;
  uint64_t TME : 1 = 0;
  uint64_t FGE : 1 = 0;
  uint64_t ABE : 1 = 0;
  uint64_t AA1 : 1 = 0;
  uint64_t FST : 1 = 0;
  uint64_t CTXT : 1 = 0;
  uint64_t FIX : 1 = 0;
  uint64_t pad0 : 53 = 0;
};

struct KyrGsRgbaq {
  uint32_t R : 8 = 0;
  uint32_t G : 8 = 0;
  uint32_t B : 8 = 0;
  uint32_t A : 8 = 0;
  float Q = 0.0f;
};

// (A - B) * C / 128 + D; A, B, D: 0 source, 1 destination, 2 zero; C: 0
// source alpha, 1 destination alpha, 2 FIX.
struct KyrGsAlpha {
  uint64_t A : 2 = 0;
  uint64_t B : 2 = 0;
  uint64_t C : 2 = 0;
  uint64_t D : 2 = 0;
  uint64_t pad0 : 24 = 0;
  uint64_t FIX : 8 = 0;
  uint64_t pad1 : 24 = 0;
};

struct KyrGsTexflush {
  uint64_t pad0 = 0;
};

struct KyrGsTexa {
  uint64_t TA0 : 8 = 0;
  uint64_t pad0 : 7 = 0;
  uint64_t AEM : 1 = 0;
  uint64_t pad1 : 16 = 0;
  uint64_t TA1 : 8 = 0;
  uint64_t pad2 : 24 = 0;
};

struct KyrGsTex0 {
  uint64_t TBP0 : 14 = 0;
  uint64_t TBW : 6 = 0;
  uint64_t PSM : 6 = 0;
  uint64_t TW : 4 = 0;
  uint64_t TH : 4 = 0;
  uint64_t TCC : 1 = 0;
  uint64_t TFX : 2 = 0;
  uint64_t CBP : 14 = 0;
  uint64_t CPSM : 4 = 0;
  uint64_t CSM : 1 = 0;
  uint64_t CSA : 5 = 0;
  uint64_t CLD : 3 = 0;
};

struct KyrGsTex1 {
  uint64_t LCM : 1 = 0;
  uint64_t pad0 : 1 = 0;
  uint64_t MXL : 3 = 0;
  uint64_t MMAG : 1 = 0;
  uint64_t MMIN : 3 = 0;
  uint64_t MTBA : 1 = 0;
  uint64_t pad2 : 9 = 0;
  uint64_t L : 2 = 0;
  uint64_t pad3 : 11 = 0;
  uint64_t K : 12 = 0;
  uint64_t pad4 : 20 = 0;
};

struct KyrGsMiptbp1 {
  uint64_t TBP1 : 14 = 0;
  uint64_t TBW1 : 6 = 0;
  uint64_t TBP2 : 14 = 0;
  uint64_t TBW2 : 6 = 0;
  uint64_t TBP3 : 14 = 0;
  uint64_t TBW3 : 6 = 0;
  uint64_t pad0 : 4 = 0;
};

struct KyrGsMiptbp2 {
  uint64_t TBP4 : 14 = 0;
  uint64_t TBW4 : 6 = 0;
  uint64_t TBP5 : 14 = 0;
  uint64_t TBW5 : 6 = 0;
  uint64_t TBP6 : 14 = 0;
  uint64_t TBW6 : 6 = 0;
  uint64_t pad0 : 4 = 0;
};

// WMS/WMT: 0 repeat, 1 clamp, 2 region clamp, 3 region repeat.
struct KyrGsClamp {
  uint64_t WMS : 2 = 0;
  uint64_t WMT : 2 = 0;
  uint64_t MINU : 10 = 0;
  uint64_t MAXU : 10 = 0;
  uint64_t MINV : 10 = 0;
  uint64_t MAXV : 10 = 0;
  uint64_t pad0 : 20 = 0;
};

struct KyrGsUv {
  uint64_t U : 14 = 0;
  uint64_t pad0 : 2 = 0;
  uint64_t V : 14 = 0;
  uint64_t pad1 : 34 = 0;
};

struct KyrGsXyz {
  uint32_t X : 16 = 0;
  uint32_t Y : 16 = 0;
  uint32_t Z = 0;
};

struct KyrGsPabe {
  uint64_t PABE : 1 = 0;
  uint64_t pad0 : 63 = 0;
};

struct KyrGsFba {
  uint64_t FBA : 1 = 0;
  uint64_t pad0 : 63 = 0;
};

struct KyrGsFogcol {
  uint64_t FCR : 8 = 0;
  uint64_t FCG : 8 = 0;
  uint64_t FCB : 8 = 0;
  uint64_t pad0 : 40 = 0;
};

// Dither matrix: sixteen 3-bit signed entries, each in a 4-bit slot.
struct KyrGsDimx {
  uint64_t DM00 : 3 = 0; uint64_t pad00 : 1 = 0;
  uint64_t DM01 : 3 = 0; uint64_t pad01 : 1 = 0;
  uint64_t DM02 : 3 = 0; uint64_t pad02 : 1 = 0;
  uint64_t DM03 : 3 = 0; uint64_t pad03 : 1 = 0;
  uint64_t DM10 : 3 = 0; uint64_t pad10 : 1 = 0;
  uint64_t DM11 : 3 = 0; uint64_t pad11 : 1 = 0;
  uint64_t DM12 : 3 = 0; uint64_t pad12 : 1 = 0;
  uint64_t DM13 : 3 = 0; uint64_t pad13 : 1 = 0;
  uint64_t DM20 : 3 = 0; uint64_t pad20 : 1 = 0;
  uint64_t DM21 : 3 = 0; uint64_t pad21 : 1 = 0;
  uint64_t DM22 : 3 = 0; uint64_t pad22 : 1 = 0;
  uint64_t DM23 : 3 = 0; uint64_t pad23 : 1 = 0;
  uint64_t DM30 : 3 = 0; uint64_t pad30 : 1 = 0;
  uint64_t DM31 : 3 = 0; uint64_t pad31 : 1 = 0;
  uint64_t DM32 : 3 = 0; uint64_t pad32 : 1 = 0;
  uint64_t DM33 : 3 = 0; uint64_t pad33 : 1 = 0;
};

struct KyrGsBitbltbuf {
  uint64_t SBP : 14 = 0;
  uint64_t pad0 : 2 = 0;
  uint64_t SBW : 6 = 0;
  uint64_t pad1 : 2 = 0;
  uint64_t SPSM : 6 = 0;
  uint64_t pad2 : 2 = 0;
  uint64_t DBP : 14 = 0;
  uint64_t pad3 : 2 = 0;
  uint64_t DBW : 6 = 0;
  uint64_t pad4 : 2 = 0;
  uint64_t DPSM : 6 = 0;
  uint64_t pad5 : 2 = 0;
};

struct KyrGsTrxpos {
  uint64_t SSAX : 11 = 0;
  uint64_t pad0 : 5 = 0;
  uint64_t SSAY : 11 = 0;
  uint64_t pad1 : 5 = 0;
  uint64_t DSAX : 11 = 0;
  uint64_t pad2 : 5 = 0;
  uint64_t DSAY : 11 = 0;
  uint64_t DIR : 2 = 0;
  uint64_t pad3 : 3 = 0;
};

struct KyrGsTrxreg {
  uint64_t RRW : 12 = 0;
  uint64_t pad0 : 20 = 0;
  uint64_t RRH : 12 = 0;
  uint64_t pad1 : 20 = 0;
};

struct KyrGsTrxdir {
  uint64_t XDIR : 2 = 0;
  uint64_t pad0 : 62 = 0;
};

static_assert(sizeof(KyrGsFRAME) == 8 && sizeof(KyrGsZbuf) == 8 && sizeof(KyrGsXyoffset) == 8 &&
              sizeof(KyrGsScissor) == 8 && sizeof(KyrGsPrmodecont) == 8 && sizeof(KyrGsColclamp) == 8 &&
              sizeof(KyrGsDTHE) == 8 && sizeof(KyrGsTest) == 8 && sizeof(KyrGS_SCANMSK) == 8 &&
              sizeof(KyrGsPrim) == 8 && sizeof(KyrGsRgbaq) == 8 && sizeof(KyrGsAlpha) == 8 &&
              sizeof(KyrGsTexflush) == 8 && sizeof(KyrGsTexa) == 8 && sizeof(KyrGsTex0) == 8 &&
              sizeof(KyrGsTex1) == 8 && sizeof(KyrGsMiptbp1) == 8 && sizeof(KyrGsMiptbp2) == 8 &&
              sizeof(KyrGsClamp) == 8 && sizeof(KyrGsUv) == 8 && sizeof(KyrGsXyz) == 8 &&
              sizeof(KyrGsPabe) == 8 && sizeof(KyrGsFba) == 8 && sizeof(KyrGsFogcol) == 8 &&
              sizeof(KyrGsDimx) == 8 && sizeof(KyrGsBitbltbuf) == 8 && sizeof(KyrGsTrxpos) == 8 &&
              sizeof(KyrGsTrxreg) == 8 && sizeof(KyrGsTrxdir) == 8);

}  // namespace KyrEngine
