// Metafiles: compiling a metafile asset into its primitive list, the view's
// geometry rules on size and place changes, execute masks, view parameters,
// the colour-cycling quad, and the checks that keep a bad metafile from
// looping or reading past its asset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMetafile.h"
#include "common/fw/UxMetafilePrims.h"
#include "common/fw/UxStringMgr.h"
#include "uic/UiCompiler.h"
#include "UxViewTestUtil.h"

namespace {

using namespace UxViewTest;

const char* const kSource = R"(
database 0
strings 1
  0 ""
  1 "HELLO"
end
colors 2
  0 255 255 255 255
end
texture 30 type=8bit depth=8 width=16 height=16
palette 31 type=8bit
texture 32 type=16bit depth=16 width=8 height=8
metafile 10 w=100 h=50
  line hsd=1 vsd=1 x0=10 y0=5 x1=90 y1=45 color=255,0,0,255
  nop
  tri hsd=1 vsd=1 x0=10 y0=10 x1=10 y1=40 x2=60 y2=40 color=0,255,0,255
  rect hsd=2 hld=1 x=4 y=6 w=20 h=10 color=0,0,255,128
  quad hsd=1 vsd=1 x0=0 y0=0 x1=0 y1=50 x2=100 y2=50 x3=100 y3=0 color=9,9,9,255
  moveto hld=1 vld=1 x=5 y=6
  text textID="HELLO" width=0 flags=0
  setfont fontID=-2
  settextcolor colorID=0
  setspaceafter spaceAfter=3
  settextscale scaleX=2.0 scaleY=0.5
  texrect textureID=-1 clutID=31 x=0 y=0 w=16 h=16 color=128,128,128,255
  settransmode mode=0
end
metafile 11 w=10 h=10
end
metafile 12 w=10 h=10
  gradcyclequad x0=0 y0=0 x1=0 y1=10 x2=10 y2=10 x3=10 y3=0 sr0=0 tr0=10 r0Step=5 initialDelay=30 stepDelay=2 count=4
  gradcyclequad sr0=0 tr0=10 r0Step=5 stepDelay=0 count=4
  gradcyclequad sr0=0 tr0=10 r0Step=5 stepDelay=1 count=-1
end
metafile 13 w=10 h=10
  texrect textureID=0 clutID=31
  texrect textureID=30 clutID=31
  gradtexrect textureID=32 clutID=0
  texrect textureID=-1 clutID=31
end
)";

// One metafile per execute mask, each setting the space after to 7.
std::string MaskSources() {
  std::string s;
  for (int m = 0; m < 32; ++m)
    s += "metafile " + std::to_string(100 + m) + " w=10 h=10\n  setspaceafter spaceAfter=7 mask=" +
         std::to_string(m) + "\nend\n";
  return s;
}

// Hand-made metafile assets for the checks: a header, then raw records.
std::vector<uint8_t> RawMetafile(uint32_t version, const std::vector<uint16_t>& words) {
  std::vector<uint8_t> b(sizeof(MetafileHeader), 0);
  std::memcpy(b.data(), &version, 4);
  for (uint16_t w : words) {
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
  }
  return b;
}

class Metafiles : public ::testing::Test {
 protected:
  void SetUp() override {
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    Uic::Result r = Uic::Compile(kSource + MaskSources(), "test.ui", ".");
    ASSERT_TRUE(r.ok) << r.error;
    UseDatabase(r.adb);
    UxStringMgr_SetTable(1);
    pool = MakePool(0x40000, 256);
  }

  UxMetafileView* Make(int32_t id, uint16_t w = 100, uint16_t h = 50, int16_t x = 0, int16_t y = 0,
                       std::vector<int32_t> parms = {}) {
    auto* v = static_cast<UxMetafileView*>(UxMemoryMgr_AllocatePtr(pool, sizeof(UxMetafileView)));
    std::memset(static_cast<void*>(v), 0, sizeof *v);
    v->head.pool = pool;
    UxMetafileViewAttr a{};
    a.view = At(Head(cViewMetafile, 1, w, h), x, y);
    a.metafileID = id;
    for (size_t k = 0; k < parms.size(); ++k) a.parms[k] = parms[k];
    UxMetafileView_Init(&v->head, &a.view);
    return v;
  }

  static std::vector<MetafilePrim*> Prims(UxMetafileView* v) {
    std::vector<MetafilePrim*> out;
    for (MetafilePrim* p = v->metafile._prims; p; p = p->GetNext()) out.push_back(p);
    return out;
  }

  UxMemoryPool* pool = nullptr;
};

TEST_F(Metafiles, CompileOneListInRecordOrder) {
  UxMetafileView* v = Make(10, 100, 50, 0, 0, {0, 3});
  EXPECT_EQ(v->head.drawProc, UxMetafileView_DrawProc);
  EXPECT_EQ(v->metafile._metaW, 100);
  EXPECT_EQ(v->metafile._metaH, 50);
  const std::vector<MetafilePrim*> p = Prims(v);
  const std::vector<const std::type_info*> want = {
      &typeid(MetafileLinePrim),         &typeid(MetafileTriPrim),          &typeid(MetafileRectPrim),
      &typeid(MetafileQuadPrim),         &typeid(MetafileMoveToPrim),       &typeid(MetafileTextPrim),
      &typeid(MetafileSetFontPrim),      &typeid(MetafileSetTextColorPrim), &typeid(MetafileSetSpaceAfterPrim),
      &typeid(MetafileSetTextScalePrim), &typeid(MetafileTexRectPrim),      &typeid(MetafileSetTransModePrim)};
  ASSERT_EQ(p.size(), want.size());  // Begin, NOP and End make nothing
  for (size_t k = 0; k < p.size(); ++k) EXPECT_EQ(typeid(*p[k]), *want[k]) << k;
  EXPECT_EQ(v->metafile._tailPrim, p.back());
  EXPECT_STREQ(static_cast<MetafileTextPrim*>(p[5])->_text, "HELLO");
  EXPECT_EQ(static_cast<MetafileTextPrim*>(p[5])->_textLen, 5);

  // Executing sets the port's text state and keeps it afterwards; mode 0
  // also makes the port fully transparent.
  gPort->alpha = 256;
  UxMetafileView_DrawProc(&v->head);
  EXPECT_EQ(gPort->font, 3);  // parameter 1
  EXPECT_EQ(gPort->spaceAfter, 3);
  EXPECT_EQ(gPort->fontScaleX, 2.0f);
  EXPECT_EQ(gPort->fontScaleY, 0.5f);
  EXPECT_EQ(gPort->penLoc.x, 5);
  EXPECT_EQ(gPort->penLoc.y, 6);
  EXPECT_EQ(gPort->alpha, 0);
  EXPECT_EQ(gPort->transMode, 0);

  // Begin then End: an empty list.
  EXPECT_TRUE(Prims(Make(11, 10, 10)).empty());
}

TEST_F(Metafiles, GeometryFollowsTheViewsSizeAndPlace) {
  // At the design size, relative and fixed land at the same places.
  UxMetafileView* v = Make(10, 100, 50, 0, 0);
  auto* line = static_cast<MetafileLinePrim*>(Prims(v)[0]);
  auto* tri = static_cast<MetafileTriPrim*>(Prims(v)[1]);
  auto* rect = static_cast<MetafileRectPrim*>(Prims(v)[2]);
  auto* quad = static_cast<MetafileQuadPrim*>(Prims(v)[3]);
  auto* pen = static_cast<MetafileMoveToPrim*>(Prims(v)[4]);
  EXPECT_EQ(v->metafile._dw, 0);
  EXPECT_EQ(line->__x1, 90);

  // 20 wider, 10 taller, moved to (200, 100).
  UxView_Attr(&v->head)->width = 120;
  UxView_Attr(&v->head)->height = 60;
  v->head.x = 200;
  v->head.y = 100;
  UxMetafileView_SizeProc(&v->head, 0, 0);
  EXPECT_EQ(v->metafile._dw, 20);
  EXPECT_EQ(v->metafile._dh, 10);
  struct Case {
    const char* what;
    int got, want;
  } cases[] = {
      {"line keeps its first point x", line->__x0, 210},
      {"line keeps its first point y", line->__y0, 105},
      {"line stretches its second point x", line->__x1, 310},
      {"line stretches its second point y", line->__y1, 155},
      {"triangle point on the first x stays", tri->__x1, 210},
      {"triangle other point stretches", tri->__x2, 280},
      {"triangle point on the first y stays", tri->__y0, 110},
      {"triangle y stretches", tri->__y1, 150},
      {"rect follows the right edge (hld 1)", rect->__x0, 224},
      {"rect size determiner 2 counts as fixed", rect->__x1 - rect->__x0, 20},
      {"rect fixed y", rect->__y0, 106},
      {"quad top-left anchored", quad->__x0, 200},
      {"quad bottom-left y stretches", quad->__y1, 160},
      {"quad bottom-right x stretches", quad->__x2, 320},
      {"quad top-right y stays", quad->__y3, 100},
      {"pen follows the bottom-right", pen->_curX, 225},
      {"pen y", pen->_curY, 116},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // The locate procedure recomputes just the same.
  v->head.x = 0;
  UxMetafileView_LocateProc(&v->head, 0, 0);
  EXPECT_EQ(line->__x0, 10);
}

TEST_F(Metafiles, ExecuteMasksMeetTheViewsState) {
  struct Case {
    uint16_t mask;
    bool selected, enabled, runs;
  } cases[] = {
      {0, true, true, false},
      {cMetaOp_ExecuteAlways, false, false, true},
      {cMetaOp_ExecuteIfSelected | cMetaOp_ExecuteIfDisabled, true, true, true},
      {cMetaOp_ExecuteIfSelected | cMetaOp_ExecuteIfDisabled, false, false, true},
      {cMetaOp_ExecuteIfSelected | cMetaOp_ExecuteIfDisabled, false, true, false},
      {cMetaOp_ExecuteIfDeselected, false, true, true},
      {cMetaOp_ExecuteIfDeselected, true, true, false},
      {cMetaOp_ExecuteIfEnabled, false, true, true},
      {cMetaOp_ExecuteIfEnabled, false, false, false},
  };
  for (const Case& c : cases) {
    UxMetafileView* v = Make(100 + c.mask, 10, 10);
    UxView_Attr(&v->head)->selected = c.selected;
    UxView_Attr(&v->head)->enabled = c.enabled;
    gPort->spaceAfter = 0;
    UxMetafileView_DrawProc(&v->head);
    EXPECT_EQ(gPort->spaceAfter, c.runs ? 7 : 0) << "mask " << c.mask << " sel " << c.selected << " en " << c.enabled;
  }
}

TEST_F(Metafiles, ParametersNameTheViewsIds) {
  // Parameter 0 names the texture; id 0 names none.
  auto tex = [](UxMetafileView* v, size_t k) { return static_cast<MetafileTexRectPrim*>(Prims(v)[k])->_texture; };
  UxMetafileView* a = Make(13, 10, 10, 0, 0, {32});
  EXPECT_EQ(tex(a, 0), nullptr);
  EXPECT_NE(tex(a, 1), nullptr);
  ASSERT_NE(tex(a, 3), nullptr);
  EXPECT_EQ(tex(a, 3)->header.id, 32);
  EXPECT_EQ(tex(Make(13, 10, 10, 0, 0, {0}), 3), nullptr);

  // -1..-4 name parameters 0..3; a smaller id names nothing.
  UxMetafileView* b = Make(11, 10, 10, 0, 0, {5, 6, 7, 8});
  const int ids[][2] = {{4, 4}, {0, 0}, {-1, 5}, {-4, 8}, {-5, 0}, {INT32_MIN, 0}};
  for (const auto& c : ids) EXPECT_EQ(b->metafile.ResolveID(c[0]), c[1]) << c[0];
  EXPECT_EQ(UxMetafileView_GetParameter(&b->head, 2), 7);

  // The empty parse-procedure table has no procedure, not even 0.
  EXPECT_EQ(gMetafileMgr.GetParseProc(0), nullptr);
}

TEST_F(Metafiles, TheAssetPassListsStoredTexturesAndPalettes) {
  UxAssetNode nodes[8];
  UxReferencedAssetType list{8, 0, nodes};
  UxMetafileViewAttr a{};
  a.view = Head(cViewMetafile, 1);
  a.metafileID = 13;
  UxMetafileView_AssetHandler(&a.view, &list);
  // Texture 0 with a palette adds nothing; the 8-bit texture adds itself and
  // its palette; the 16-bit one only itself; parameter 0 is 0 here.
  ASSERT_EQ(list.numAssets, 3);
  EXPECT_EQ(nodes[0].id, 30);
  EXPECT_EQ(nodes[0].type, cAsset8BitTexture);
  EXPECT_EQ(nodes[1].id, 31);
  EXPECT_EQ(nodes[1].type, cAsset8BitClut);
  EXPECT_EQ(nodes[2].id, 32);
  EXPECT_EQ(nodes[2].type, cAsset16BitTexture);

  // The view's handler resolves a parameter naming the texture.
  UxReferencedAssetType byParm{8, 0, nodes};
  a.metafileID = 10;
  a.parms[0] = 30;
  UxMetafileView_AssetHandler(&a.view, &byParm);
  ASSERT_EQ(byParm.numAssets, 2);
  EXPECT_EQ(nodes[0].id, 30);
  EXPECT_EQ(nodes[1].id, 31);
  // Taken as stored, the parameter names nothing.
  UxReferencedAssetType stored{8, 0, nodes};
  Metafile::ParseAssets(10, &stored);
  EXPECT_EQ(stored.numAssets, 0);
}

TEST_F(Metafiles, TheColourCycleStepsBouncesAndStops) {
  UxMetafileView* v = Make(12, 10, 10);
  auto* q = static_cast<MetafileGradCycleQuadPrim*>(Prims(v)[0]);
  auto* never = static_cast<MetafileGradCycleQuadPrim*>(Prims(v)[1]);
  auto* forever = static_cast<MetafileGradCycleQuadPrim*>(Prims(v)[2]);
  std::vector<int> red;
  for (int frame = 1; frame <= 60; ++frame) {
    UxMetafileView_DrawProc(&v->head);
    red.push_back(q->_cur[0]);
  }
  // Frames 1-31 keep the start colour; the 32nd is the first step.
  for (int f = 1; f <= 31; ++f) EXPECT_EQ(red[f - 1], 0) << f;
  // Then one step every second frame: 5, 10 (bounce), 5, 0 (bounce), ...
  const int want[] = {5, 5, 10, 10, 5, 5, 0, 0, 5, 5, 10, 10, 5, 5, 0};
  for (int k = 0; k < 15; ++k) EXPECT_EQ(red[31 + k], want[k]) << "frame " << 32 + k;
  // The fourth bouncing Cycle (frame 46) ends the cycling.
  EXPECT_EQ(q->_cntr, 0);
  for (int f = 46; f <= 60; ++f) EXPECT_EQ(red[f - 1], 0) << f;
  // A step delay of 0 never cycles; a negative count cycles for ever.
  EXPECT_EQ(never->_cur[0], 0);
  EXPECT_EQ(forever->_cntr, -1);
  EXPECT_NE(forever->_step[0], 0);
}

// Bad metafiles compile to nothing, without looping or reading past the
// asset; an absent one gives a view that draws nothing.
TEST(MetafileChecks, BadMetafilesCompileToNothing) {
  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
  const uint16_t line[10] = {cMetaOp_Line, 1, 0, 0, 1, 1, 5, 5, 0xffff, 0xffff};
  std::vector<uint16_t> good = {cMetaOp_Begin, 1, cMetaOp_NOP, 1, cMetaOp_NOP, 0};
  good.insert(good.end(), line, line + 10);
  good.insert(good.end(), {cMetaOp_End, 1});
  std::vector<uint16_t> cut = {cMetaOp_Begin, 1};
  cut.insert(cut.end(), line, line + 6);  // the line record runs past the asset
  std::vector<uint16_t> noEnd = {cMetaOp_Begin, 1};
  noEnd.insert(noEnd.end(), line, line + 10);
  struct Case {
    int32_t id;
    const char* what;
    std::vector<uint8_t> bytes;
    size_t prims;
  } cases[] = {
      {40, "NOPs (one with mask 0) are skipped as 4 bytes", RawMetafile(cMetafileVersion, good), 1},
      {41, "another version", RawMetafile(2, good), 0},
      {42, "a record cut short", RawMetafile(cMetafileVersion, cut), 0},
      {43, "no End record", RawMetafile(cMetafileVersion, noEnd), 0},
      {44, "an opcode beyond the table", RawMetafile(cMetafileVersion, {cMetaOp_Begin, 1, 25, 1, cMetaOp_End, 1}), 0},
      {45, "an opcode far beyond it", RawMetafile(cMetafileVersion, {0xffff, 1, cMetaOp_End, 1}), 0},
      {46, "no records at all", RawMetafile(cMetafileVersion, {}), 0},
      {47, "a header cut short", {1, 0, 0}, 0},
  };
  std::vector<AdbWriter::Asset> assets;
  for (const Case& c : cases) assets.push_back(AdbWriter::Raw(c.id, AdbWriter::cMetafile, c.bytes));
  // Raw data behind the asset so a walk past the end would find records.
  assets.push_back(AdbWriter::Raw(60, AdbWriter::cBlob, RawMetafile(cMetafileVersion, good)));
  ASSERT_NE(UseDatabase(AdbWriter::Write(0, assets)), nullptr);
  UxMemoryPool* pool = MakePool(0x10000, 64);

  for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], cases[5], cases[6], cases[7],
                        Case{99, "an absent metafile", {}, 0}, Case{60, "an asset of another type", {}, 0}}) {
    auto* v = static_cast<UxMetafileView*>(UxMemoryMgr_AllocatePtr(pool, sizeof(UxMetafileView)));
    std::memset(static_cast<void*>(v), 0, sizeof *v);
    v->head.pool = pool;
    UxMetafileViewAttr a{};
    a.view = Head(cViewMetafile, 1, 10, 10);
    a.metafileID = c.id;
    UxMetafileView_Init(&v->head, &a.view);
    size_t n = 0;
    for (MetafilePrim* p = v->metafile._prims; p; p = p->GetNext()) ++n;
    EXPECT_EQ(n, c.prims) << c.what;
    UxMetafileView_DrawProc(&v->head);  // draws nothing, safely
    UxMetafileView_SizeProc(&v->head, 0, 0);

    UxAssetNode nodes[4];
    UxReferencedAssetType list{4, 0, nodes};
    UxMetafileView_AssetHandler(&a.view, &list);
    EXPECT_EQ(list.numAssets, 0) << c.what;
  }
}

// The model primitive takes its rectangle from the first size or place
// change, and turns only while its view is enabled.
TEST(MetafileChecks, TheModelTurnsWhileTheViewIsEnabled) {
  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
  MetafileOperands_KMI k{};
  k.d.base = {cMetaOp_KMI, cMetaOp_ExecuteAlways};
  k.d.hsd = k.d.vsd = 1;
  k.x = 10, k.y = 20, k.w = 40, k.h = 30;
  k.kmiID = -1;  // parameter 0
  k.rotStepY = 2000;  // with the default 1000 units a degree: 2 degrees a frame
  std::vector<uint8_t> mf = RawMetafile(cMetafileVersion, {cMetaOp_Begin, 1});
  mf[offsetof(MetafileHeader, viewW)] = 40;  // a view 20 larger each way
  mf[offsetof(MetafileHeader, viewH)] = 20;
  const std::vector<uint8_t> rec = Bytes(k);
  mf.insert(mf.end(), rec.begin(), rec.end());
  mf.insert(mf.end(), {cMetaOp_End, 0, 1, 0});
  ASSERT_NE(UseDatabase(AdbWriter::Write(0, {AdbWriter::Raw(40, AdbWriter::cMetafile, mf),
                                             AdbWriter::Raw(50, AdbWriter::cKmi, std::vector<uint8_t>(512, 0))})),
            nullptr);
  UxMemoryPool* pool = MakePool(0x10000, 64);
  auto* v = static_cast<UxMetafileView*>(UxMemoryMgr_AllocatePtr(pool, sizeof(UxMetafileView)));
  std::memset(static_cast<void*>(v), 0, sizeof *v);
  v->head.pool = pool;
  UxMetafileViewAttr a{};
  a.view = At(Head(cViewMetafile, 1, 60, 40), 100, 50);
  a.metafileID = 40;
  a.parms[0] = 50;
  UxMetafileView_Init(&v->head, &a.view);
  auto* m = dynamic_cast<MetafileKMIPrim*>(v->metafile._prims);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->_kmi, nullptr);
  EXPECT_EQ(m->_rotUnitsPerDegree, 1000.0f);
  EXPECT_EQ(m->__x1, 0);  // no rectangle before the first change
  UxMetafileView_LocateProc(&v->head, 0, 0);
  EXPECT_EQ(m->__x0, 110);
  EXPECT_EQ(m->__x1, 110 + 40 + 20);
  EXPECT_EQ(m->__y1, 70 + 30 + 20);

  const float degree = 3.14159265f / 180.0f;
  for (int f = 0; f < 3; ++f) UxMetafileView_DrawProc(&v->head);
  EXPECT_NEAR(m->_rotate.y, 6 * degree, 1e-4f);
  UxView_Attr(&v->head)->enabled = 0;
  for (int f = 0; f < 3; ++f) UxMetafileView_DrawProc(&v->head);
  EXPECT_NEAR(m->_rotate.y, 6 * degree, 1e-4f);  // kept while disabled
  UxView_Attr(&v->head)->enabled = 1;
  UxMetafileView_DrawProc(&v->head);
  EXPECT_NEAR(m->_rotate.y, 8 * degree, 1e-4f);  // and goes on from there
  EXPECT_EQ(m->_rotate.x, 0.0f);
}

TEST(MetafileSource, TheCompilerRefusesBadRecords) {
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"  circle x=1\n", "test.ui:3: unknown metafile record \"circle\""},
      {"  line radius=1\n", "test.ui:3: metafile record \"line\" has no field \"radius\""},
      {"  setfont fontID=-5\n", "test.ui:3: fontID parameter -5 is out of range"},
      {"  texrect textureID=77\n", "test.ui:3: texture asset 77 is not in the database"},
      {"  rect x=40000\n", "test.ui:3: x 40000 is out of range"},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("database 0\nmetafile 1 w=4 h=4\n") + c.body + "end\n";
    const Uic::Result r = Uic::Compile(source, "test.ui", ".");
    EXPECT_FALSE(r.ok) << c.body;
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_FALSE(Uic::Compile("database 0\nmetafile 1 w=4\nend\n", "test.ui", ".").ok);
}

}  // namespace
