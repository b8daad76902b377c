// Metafile primitives: the compiled form of metafile records. Each is built
// once from its record by the metafile compiler, in the view's pool; Changed
// recomputes its screen geometry from the view's place and the metafile's
// size deltas; Execute writes its packet through the graphics port or changes
// the port's text state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Math/La.h"
#include "common/fw/UxMetafile.h"

struct UxMemoryPool;
struct UxFormattedTextAsset;

class MetafilePrim {
 public:
  explicit MetafilePrim(MetafileCompiler* c);
  virtual ~MetafilePrim() = default;
  virtual void Changed() {}
  virtual void Execute() {}
  virtual void RGBA(UxColor** colors, int* count) {
    if (colors && count) {
      *colors = nullptr;
      *count = 0;
    }
  }
  virtual void FreeAssets() {}

  void SetNext(MetafilePrim* p) { _nextPrim = p; }
  MetafilePrim* GetNext() const { return _nextPrim; }
  uint32_t GetExecuteMask() const { return _executeMask; }

  // Storage from the view's pool; null when the pool is full.
  static void* operator new(size_t size, UxMemoryPool* pool) noexcept;
  static void operator delete(void*, UxMemoryPool*) noexcept {}
  static void operator delete(void*) noexcept {}

 protected:
  Metafile* _metafile;
  MetafilePrim* _nextPrim;
  uint32_t _executeMask;
};

// ---- geometric bases ----

class MetafileLineBasePrim : public MetafilePrim {
 public:
  explicit MetafileLineBasePrim(MetafileCompiler* c);
  void Changed() override;
  virtual void SetLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
  uint8_t _hsd, _vsd, _hld, _vld;
  int16_t _x0, _y0, _x1, _y1;
  int16_t __x0, __y0, __x1, __y1;
};

class MetafileTriBasePrim : public MetafilePrim {
 public:
  explicit MetafileTriBasePrim(MetafileCompiler* c);
  void Changed() override;
  virtual void SetTri(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  uint8_t _hsd, _vsd, _hld, _vld;
  int16_t _x0, _y0, _x1, _y1, _x2, _y2;
  int16_t __x0, __y0, __x1, __y1, __x2, __y2;
};

class MetafileRectBasePrim : public MetafilePrim {
 public:
  // Takes its rectangle at construction unless told not to (the model
  // primitive takes it from the first Changed).
  MetafileRectBasePrim(MetafileCompiler* c, bool place = true);
  void Changed() override;
  virtual void SetRect(int16_t x, int16_t y, uint16_t w, uint16_t h);
  int16_t __x0, __x1;
  uint16_t __y0, __y1;
  uint8_t _hsd, _vsd, _hld, _vld;
  int16_t _x, _y;
  uint16_t _w, _h;
};

class MetafileQuadBasePrim : public MetafilePrim {
 public:
  explicit MetafileQuadBasePrim(MetafileCompiler* c);
  void Changed() override;
  virtual void SetQuad(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                       int16_t y3);
  uint8_t _hsd, _vsd, _hld, _vld;
  int16_t _x0, _y0, _x1, _y1, _x2, _y2, _x3, _y3;
  int16_t __x0, __y0, __x1, __y1, __x2, __y2, __x3, __y3;
};

// ---- drawing primitives ----

class MetafileLinePrim : public MetafileLineBasePrim {
 public:
  explicit MetafileLinePrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[1];
};

class MetafileGradLinePrim : public MetafileLineBasePrim {
 public:
  explicit MetafileGradLinePrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[2];
};

class MetafileTriPrim : public MetafileTriBasePrim {
 public:
  explicit MetafileTriPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[1];
};

class MetafileGradTriPrim : public MetafileTriBasePrim {
 public:
  explicit MetafileGradTriPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[3];
};

class MetafileRectPrim : public MetafileRectBasePrim {
 public:
  explicit MetafileRectPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[1];
};

class MetafileGradRectPrim : public MetafileRectBasePrim {
 public:
  explicit MetafileGradRectPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[4];
};

class MetafileTexRectPrim : public MetafileRectBasePrim {
 public:
  explicit MetafileTexRectPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  void FreeAssets() override {}
  UxTextureAsset* _texture;
  UxColor _color[1];
};

class MetafileGradTexRectPrim : public MetafileRectBasePrim {
 public:
  explicit MetafileGradTexRectPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  void FreeAssets() override {}
  UxTextureAsset* _texture;
  UxColor _color[4];
};

class MetafileKMIPrim : public MetafileRectBasePrim {
 public:
  explicit MetafileKMIPrim(MetafileCompiler* c);
  void Execute() override;
  void* _kmi;  // the model (a ZModel), null when absent
  int32_t _z;
  KyrMath::Vector3 _rotate;  // radians
  float _rotUnitsPerDegree, _rotStepX, _rotStepY, _rotStepZ;
};

class MetafileQuadPrim : public MetafileQuadBasePrim {
 public:
  explicit MetafileQuadPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[1];
};

class MetafileGradQuadPrim : public MetafileQuadBasePrim {
 public:
  explicit MetafileGradQuadPrim(MetafileCompiler* c);
  void Execute() override;
  void RGBA(UxColor** colors, int* count) override;
  UxColor _color[4];
};

// Steps its corner colours between start and target; drawn as a gradient
// quad in the current colours.
class MetafileGradCycleQuadPrim : public MetafileQuadBasePrim {
 public:
  explicit MetafileGradCycleQuadPrim(MetafileCompiler* c);
  void Execute() override;
  void Cycle();
  int16_t _cur[12];  // r, g, b of corners 0 to 3
  uint8_t _start[12], _target[12];
  int8_t _step[12];
  uint8_t _alpha;
  int32_t _initialDelay, _initialCntr, _stepDelay, _stepCntr, _cntr, _flags;
};

class MetafileTexQuadPrim : public MetafileQuadBasePrim {
 public:
  explicit MetafileTexQuadPrim(MetafileCompiler* c);
  void FreeAssets() override {}
};

// ---- text ----

class MetafileTextBasePrim : public MetafilePrim {
 public:
  explicit MetafileTextBasePrim(MetafileCompiler* c);
  int32_t _textID;
  int32_t _width;
  uint32_t _flags;
};

class MetafileTextPrim : public MetafileTextBasePrim {
 public:
  explicit MetafileTextPrim(MetafileCompiler* c);
  void Execute() override;
  const char* _text;
  int32_t _textLen;
};

class MetafileMetaTextPrim : public MetafileTextPrim {
 public:
  explicit MetafileMetaTextPrim(MetafileCompiler* c);
  void Execute() override;
  int32_t _parseProcID;
  char _parsedText[64];
};

class MetafileFormTextPrim : public MetafileTextBasePrim {
 public:
  explicit MetafileFormTextPrim(MetafileCompiler* c);
  void Execute() override;
};

// ---- pen and port state ----

class MetafileMoveToPrim : public MetafilePrim {
 public:
  explicit MetafileMoveToPrim(MetafileCompiler* c);
  void Changed() override;
  void Execute() override;
  uint8_t _hsd, _vsd, _hld, _vld;
  int16_t _x, _y, _curX, _curY;
};

class MetafileSetTransModePrim : public MetafilePrim {
 public:
  explicit MetafileSetTransModePrim(MetafileCompiler* c);
  void Execute() override;
  int32_t _mode;
};

class MetafileSetSpaceAfterPrim : public MetafilePrim {
 public:
  explicit MetafileSetSpaceAfterPrim(MetafileCompiler* c);
  void Execute() override;
  int32_t _spaceAfter;
};

class MetafileSetFontPrim : public MetafilePrim {
 public:
  explicit MetafileSetFontPrim(MetafileCompiler* c);
  void Execute() override;
  int32_t _fontID;
};

class MetafileSetTextColorPrim : public MetafilePrim {
 public:
  explicit MetafileSetTextColorPrim(MetafileCompiler* c);
  void Execute() override;
  int32_t _textColorID;
};

class MetafileSetTextScalePrim : public MetafilePrim {
 public:
  explicit MetafileSetTextScalePrim(MetafileCompiler* c);
  void Execute() override;
  float _scaleX, _scaleY;
};
