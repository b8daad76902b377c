// Metafiles: small vector drawings stored as assets (type 8) and shown by the
// metafile view (type 20). The view compiles its metafile once into a list of
// primitives (UxMetafilePrims.h) taken from its pool, and executes the list
// every frame.
//
// Asset layout (little-endian): the 16-byte asset header, the 32-byte
// MetafileHeader, then the record stream: a Begin record, records back to
// back, an End record. Every record starts with MetafileOperands_Base; its
// length is fixed by its opcode (gMetafileOpcodeTable, in 16-bit units; a
// NOP is skipped as the 4-byte base).
//
// A metafile is checked before it is used: its version, that every record
// has a known opcode and lies inside the asset, and that the stream ends
// with End. A metafile that fails is reported and compiles to nothing.
#pragma once

#include <cstdint>

#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewTypes.h"

enum MetafileOpcodes : uint16_t {
  cMetaOp_Begin = 0,
  cMetaOp_End = 1,
  cMetaOp_Line = 2,
  cMetaOp_GradLine = 3,
  cMetaOp_Tri = 4,
  cMetaOp_GradTri = 5,
  cMetaOp_Rect = 6,
  cMetaOp_GradRect = 7,
  cMetaOp_TexRect = 8,
  cMetaOp_GradTexRect = 9,
  cMetaOp_Text = 10,
  cMetaOp_FormText = 11,
  cMetaOp_MoveTo = 12,
  cMetaOp_SetTransMode = 13,
  cMetaOp_SetSpaceAfter = 14,
  cMetaOp_SetFont = 15,
  cMetaOp_SetTextColor = 16,
  cMetaOp_Quad = 17,
  cMetaOp_GradQuad = 18,
  cMetaOp_GradCycleQuad = 19,
  cMetaOp_NOP = 20,
  cMetaOp_MetaText = 21,
  cMetaOp_SetTextScale = 22,
  cMetaOp_TexQuad = 23,
  cMetaOp_KMI = 24,
  cMetaOp_MaxNumOpcodes = 25,
};

enum MetafileExecuteMasks : uint16_t {
  cMetaOp_ExecuteAlways = 1,
  cMetaOp_ExecuteIfSelected = 2,
  cMetaOp_ExecuteIfDeselected = 4,
  cMetaOp_ExecuteIfEnabled = 8,
  cMetaOp_ExecuteIfDisabled = 16,
};

enum MetafileSizeDeterminers : uint8_t { cMetaOp_SizeFixed = 0, cMetaOp_SizeRel = 1 };
enum MetafileLocDeterminers : uint8_t { cMetaOp_LocFixed = 0, cMetaOp_LocRel = 1 };
enum GradCycleQuadFlags : int32_t { cGradCycleQuadFlag_Loop = 1, cGradCycleQuadFlag_YoYo = 2 };

// The only metafile version this framework reads (written by the UI source
// compiler).
constexpr uint32_t cMetafileVersion = 1;

// Record lengths in 16-bit units, by opcode.
inline constexpr uint16_t gMetafileOpcodeTable[cMetaOp_MaxNumOpcodes] = {
    2, 2, 10, 12, 12, 16, 10, 16, 14, 20, 8, 8, 6, 4, 4, 4, 4, 14, 20, 40, 0, 10, 6, 20, 22,
};

struct MetafileHeader {
  uint32_t version;
  uint16_t viewW, viewH;  // design size in pixels
  uint8_t pad[24];
};
static_assert(sizeof(MetafileHeader) == 32);

struct MetafileAssetTemplate {
  UxAssetHeader header;
  MetafileHeader meta;
  // records at 48
};
static_assert(sizeof(MetafileAssetTemplate) == 48);
using MetafileAsset = MetafileHeader;

// ---------------------------------------------------------------------------
// Records. Coordinates are pixels from the view's top-left corner; ids marked
// (p) may be -1..-4, naming parameter 0..3 of the metafile view.

struct MetafileOperands_Base {
  uint16_t opcode;
  uint16_t executeMask;
};

struct MetafileOperands_Det {
  MetafileOperands_Base base;
  uint8_t hsd, vsd, hld, vld;  // size and location determiners; 1 is relative
};

struct MetafileOperands_Line {
  MetafileOperands_Det d;
  int16_t x0, y0, x1, y1;
  uint8_t r, g, b, translucent;
};

struct MetafileOperands_GradLine {
  MetafileOperands_Det d;
  int16_t x0, y0, x1, y1;
  uint8_t r0, g0, b0, r1, g1, b1, a0, a1;
};

struct MetafileOperands_Tri {
  MetafileOperands_Det d;
  int16_t x0, y0, x1, y1, x2, y2;
  uint8_t r, g, b, translucent;
};

struct MetafileOperands_GradTri {
  MetafileOperands_Det d;
  int16_t x0, y0, x1, y1, x2, y2;
  uint8_t r0, g0, b0, r1, g1, b1, r2, g2, b2, a0, a1, a2;
};

struct MetafileOperands_Rect {
  MetafileOperands_Det d;
  int16_t x, y;
  uint16_t w, h;
  uint8_t r, g, b, translucent;
};

struct MetafileOperands_GradRect {
  MetafileOperands_Det d;
  int16_t x, y;
  uint16_t w, h;
  uint8_t r0, g0, b0, r1, g1, b1, r2, g2, b2, r3, g3, b3, a0, a1, a2, a3;
};

struct MetafileOperands_TexRect {
  MetafileOperands_Rect rect;
  int32_t textureID;  // (p)
  int32_t clutID;     // (p)
};

struct MetafileOperands_GradTexRect {
  MetafileOperands_GradRect rect;
  int32_t textureID;  // (p)
  int32_t clutID;     // (p)
};

struct MetafileOperands_Text {  // also FormText
  MetafileOperands_Base base;
  int32_t textID;  // (p) string id; a formatted-text asset for FormText
  int32_t width;
  uint32_t flags;  // text flags
};
using MetafileOperands_FormText = MetafileOperands_Text;

struct MetafileOperands_MoveTo {
  MetafileOperands_Det d;
  int16_t x, y;
};

struct MetafileOperands_SetTransMode {
  MetafileOperands_Base base;
  int32_t mode;
};

struct MetafileOperands_SetSpaceAfter {
  MetafileOperands_Base base;
  int32_t spaceAfter;
};

struct MetafileOperands_SetFont {
  MetafileOperands_Base base;
  int32_t fontID;  // (p)
};

struct MetafileOperands_SetTextColor {
  MetafileOperands_Base base;
  int32_t colorID;  // (p)
};

struct MetafileOperands_Quad {
  MetafileOperands_Det d;
  int16_t x0, y0, x1, y1, x2, y2, x3, y3;  // top-left, bottom-left, bottom-right, top-right
  uint8_t r, g, b, translucent;
};

struct MetafileOperands_GradQuad {
  MetafileOperands_Det d;
  int16_t x0, y0, x1, y1, x2, y2, x3, y3;
  uint8_t r0, g0, b0, r1, g1, b1, r2, g2, b2, r3, g3, b3, a0, a1, a2, a3;
};

struct MetafileOperands_GradCycleQuad {
  MetafileOperands_Det d;
  int16_t x0, y0, x1, y1, x2, y2, x3, y3;
  uint8_t a0;
  // Per corner: start r, g, b then target r, g, b.
  uint8_t sr0, sg0, sb0, tr0, tg0, tb0;
  uint8_t sr1, sg1, sb1, tr1, tg1, tb1;
  uint8_t sr2, sg2, sb2, tr2, tg2, tb2;
  uint8_t sr3, sg3, sb3, tr3, tg3, tb3;
  int8_t r0Step, g0Step, b0Step, r1Step, g1Step, b1Step, r2Step, g2Step, b2Step, r3Step, g3Step, b3Step;
  uint8_t a1, a2, a3;
  int32_t initialDelay, stepDelay, count, flags;
};

struct MetafileOperands_MetaText {
  MetafileOperands_Base base;
  int32_t textID;  // (p)
  int32_t width;
  uint32_t flags;
  int32_t parseProcID;
};

struct MetafileOperands_SetTextScale {
  MetafileOperands_Base base;
  float scaleX, scaleY;
};

struct MetafileOperands_TexQuad {
  MetafileOperands_Quad quad;
  int32_t textureID;  // (p)
  int32_t clutID;     // (p)
  uint8_t u0, v0, uw, vh;
};

struct MetafileOperands_KMI {
  MetafileOperands_Det d;
  int16_t x, y;
  uint16_t w, h;
  int32_t z;
  int32_t kmiID;  // (p) a model asset
  int32_t ktiID;  // a texture asset
  int32_t rotUnitsPerDegree, rotStepX, rotStepY, rotStepZ;
};

static_assert(sizeof(MetafileOperands_Line) == 20 && sizeof(MetafileOperands_GradLine) == 24 &&
              sizeof(MetafileOperands_Tri) == 24 && sizeof(MetafileOperands_GradTri) == 32 &&
              sizeof(MetafileOperands_Rect) == 20 && sizeof(MetafileOperands_GradRect) == 32 &&
              sizeof(MetafileOperands_TexRect) == 28 && sizeof(MetafileOperands_GradTexRect) == 40 &&
              sizeof(MetafileOperands_Text) == 16 && sizeof(MetafileOperands_MoveTo) == 12 &&
              sizeof(MetafileOperands_SetTransMode) == 8 && sizeof(MetafileOperands_Quad) == 28 &&
              sizeof(MetafileOperands_GradQuad) == 40 && sizeof(MetafileOperands_GradCycleQuad) == 80 &&
              sizeof(MetafileOperands_MetaText) == 20 && sizeof(MetafileOperands_SetTextScale) == 12 &&
              sizeof(MetafileOperands_TexQuad) == 40 && sizeof(MetafileOperands_KMI) == 44);

// ---------------------------------------------------------------------------
// The compiled metafile.

class MetafilePrim;

class Metafile {
 public:
  // The view constructor's set-up for a metafile held by any view.
  void Init(uxview* view, int metafileID);
  // Size deltas and every primitive's geometry after a size or place change.
  void Changed();
  // Runs the primitives whose execute mask meets the view's state.
  void Execute();
  void AddPrim(MetafilePrim* prim);
  void SyncSize();
  // id when 0 or more; -1..-4: parameter 0..3 of the metafile view; any other
  // negative id names nothing and gives 0.
  int ResolveID(int id) const;
  // Lists the graphics-memory assets the metafile draws.
  static void ParseAssets(int metafileID, UxReferencedAssetType* list);

  uxview* View() const { return _view; }
  MetafilePrim* Prims() const { return _prims; }
  int32_t DW() const { return _dw; }
  int32_t DH() const { return _dh; }

  int32_t _metafileID;
  uxview* _view;
  MetafilePrim* _prims;
  MetafilePrim* _tailPrim;
  MetafilePrim* _iterPrim;  // not used
  uint16_t _metaW, _metaH;
  int32_t _dw, _dh;
};

// The record walker: checks the stream, then hands each record to DoOpcode.
class MetafileParser {
 public:
  explicit MetafileParser(int metafileID);
  virtual ~MetafileParser() = default;
  // Walks the stream; false (reported) when the metafile is absent or fails
  // its checks, in which case no record is handed on.
  bool Parse();
  virtual void DoOpcode(uint16_t opcode) = 0;

  // The record being handed on.
  const uint8_t* Record() const { return _opcodeCounter; }
  // Bytes of the record of an opcode (a NOP counts as its 4-byte base);
  // 0 for opcodes beyond the table.
  static constexpr uint32_t RecordBytes(uint16_t opcode) {
    return opcode >= cMetaOp_MaxNumOpcodes ? 0
           : opcode == cMetaOp_NOP         ? uint32_t(sizeof(MetafileOperands_Base))
                                           : 2u * gMetafileOpcodeTable[opcode];
  }

  const uint8_t* _opcodeCounter;
  const MetafileAsset* _metafileAsset;  // null when the asset is absent
  static const uint16_t* _opcodeTable;

 protected:
  int _metafileID;
  const uint8_t* _end = nullptr;  // one past the asset's last byte
  bool Check() const;
};

class MetafileCompiler : public MetafileParser {
 public:
  MetafileCompiler(int metafileID, Metafile* metafile);
  void DoOpcode(uint16_t opcode) override;
  Metafile* _metafile;
};

// Lists the textures and palettes of textured records. Ids -1..-4 are
// resolved through `parms` (the view's four parameters) when given, so that a
// texture named by a parameter is uploaded with the screen; without them ids
// are taken as stored.
class MetafileAssetParser : public MetafileParser {
 public:
  MetafileAssetParser(int metafileID, UxReferencedAssetType* assets, const int32_t* parms = nullptr);
  void DoOpcode(uint16_t opcode) override;
  UxReferencedAssetType* _assets;
  const int32_t* _parms;
};

// A parse procedure turns a string into the 64-byte text a meta-text record
// draws.
using MetafileParseProc = void (*)(const char* src, char* dst);

class MetafileMgr {
 public:
  void SetParseProcTable(MetafileParseProc* procs, int32_t count);
  MetafileParseProc GetParseProc(int index) const;
  MetafileParseProc* _parseProcTable = nullptr;
  int32_t _numParseProcs = 0;
};
extern MetafileMgr gMetafileMgr;

// ---------------------------------------------------------------------------
// The metafile view (type 20).

struct UxMetafileView {
  uxview head;
  UxMetafileViewAttr attr;
  Metafile metafile;
};

void UxMetafileView_Init(uxview* view, const UxViewAttr* attr);
void UxMetafileView_Destroy(uxview* view);
void UxMetafileView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list);
void UxMetafileView_DrawProc(uxview* view);
void UxMetafileView_SizeProc(uxview* view, int32_t width, int32_t height);
void UxMetafileView_LocateProc(uxview* view, int32_t x, int32_t y);
int32_t UxMetafileView_GetParameter(uxview* view, int index);
