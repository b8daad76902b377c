/*
 * Compiles a line-based text description of a UI database into the bytes of an asset database.
 * Tokenize splits the source into numbered lines, and Compiler::Run walks them statement by
 * statement, building self-contained assets at once and holding back those that refer to strings,
 * colours or other assets. Once all statements are read, Resolve builds the held-back ones, so a
 * reference may name something defined further down. View and metafile records are filled byte by
 * byte from tables of named fields whose offsets mostly come from the framework's structs. An
 * error at any depth is thrown by Fail as an Error with its line number, and Compile turns it into
 * the result's message.
 */
#include "uic/UiCompiler.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/fw/UxMetafile.h"
#include "common/fw/UxViewTypes.h"
#include "dbwriter/AdbWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/host/png/Png.h"
#include "toolio/ToolIo.h"
#include "uic/CardIcon.h"

namespace Uic {
namespace {

// ---- Attribute-record layouts, taken from the framework's own records ----

enum Kind { U8, S8, U16, S16, U32, S32, F32, RGBA };
// What an id field refers to, for the checks.
enum Role { None, Str, Col, Font, Tex, Clut, List, Fmt, Meta, Kmi, PathA, ViewRef };

// One key that a record accepts: the name as written in the source, the byte offset from the start
// of the record, how the value is encoded, and what an id in it must refer to. Several fields may
// cover the same bytes, as "color" and "r" do.
struct Field {
  const char* name;
  uint32_t offset;
  Kind kind;
  Role role;
};

// The name and number by which a description can pick a view type, the full size of its attribute
// record, and the fields it adds to the common head in HeadFields. size decides how many zeroed
// bytes Def allocates, so each offset in fields has to lie below it.
struct ViewType {
  const char* name;
  uint16_t type;
  uint32_t size;
  std::vector<Field> fields;
};

// F names the field after the struct member itself. FN takes a separate name, for array elements
// and for aliases that cover several members. Both take the offset from the struct, so a moved
// member needs no change here, but a renamed member changes the key that descriptions must use.
#define F(S, m, k, r) Field{#m, static_cast<uint32_t>(offsetof(S, m)), k, r}
#define FN(name, S, m, k, r) Field{name, static_cast<uint32_t>(offsetof(S, m)), k, r}

// The offsets come from UxTextureViewAttr, yet the list is also used for the larger texture-like
// records below. Those structs must therefore begin with the same layout. "color" writes four
// bytes starting at r, the same bytes that the single channel keys address.
std::vector<Field> TextureFields() {
  using S = UxTextureViewAttr;
  return {FN("color", S, r, RGBA, None), F(S, r, U8, None),         F(S, g, U8, None),
          F(S, b, U8, None),             F(S, translucent, U8, None), F(S, shade, U8, None),
          F(S, textureID, S32, Tex),     F(S, clutID, S32, Clut)};
}

// Takes a by value, so the caller's list stays unchanged and can be extended again for another
// type.
std::vector<Field> Concat(std::vector<Field> a, const std::vector<Field>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Built once, on the first call, and never changed afterwards. PendingView keeps pointers to the
// entries, which stay valid because the vector is static and does not grow once it is built.
const std::vector<ViewType>& ViewTypes() {
  static const std::vector<ViewType> types = [] {
    std::vector<ViewType> t;
    using Fl = UxFlatViewAttr;
    const std::vector<Field> flat = {FN("color", Fl, r, RGBA, None), F(Fl, r, U8, None), F(Fl, g, U8, None),
                                     F(Fl, b, U8, None), F(Fl, translucent, U8, None)};
    // No fields of its own: a generic view accepts just the keys of the common head.
    t.push_back({"generic", cViewGeneric, sizeof(UxViewAttr), {}});
    t.push_back({"flat", cViewFlat, sizeof(UxFlatViewAttr), flat});
    {
      using S = UxGradientViewAttr;
      t.push_back({"gradient", cViewGradient, sizeof(S),
                   {FN("color0", S, colors[0], RGBA, None), FN("color1", S, colors[1], RGBA, None),
                    FN("color2", S, colors[2], RGBA, None), FN("color3", S, colors[3], RGBA, None),
                    F(S, translucent, U8, None)}});
    }
    t.push_back({"texture", cViewTexture, sizeof(UxTextureViewAttr), TextureFields()});
    {
      using S = UxGradientTextureViewAttr;
      // The first corner is the texture part's own "color"; the struct's array holds the other
      // three. The names are therefore one ahead of the indices: "color2" writes colors[1].
      t.push_back({"gradienttexture", cViewGradientTexture, sizeof(S),
                   Concat(TextureFields(), {FN("color1", S, colors[0], RGBA, None),
                                            FN("color2", S, colors[1], RGBA, None),
                                            FN("color3", S, colors[2], RGBA, None)})});
    }
    // Texture fields with this type's own record size. The shared offsets hold only while
    // UxLargeTextureViewAttr starts like UxTextureViewAttr.
    t.push_back({"largetexture", cViewLargeTexture, sizeof(UxLargeTextureViewAttr), TextureFields()});
    {
      using S = UxTiledTextureViewAttr;
      t.push_back({"tiledtexture", cViewTiledTexture, sizeof(S),
                   Concat(TextureFields(), {F(S, numRows, U8, None), F(S, numCols, U8, None), F(S, fade, U8, None)})});
    }
    t.push_back({"bkgnd", cViewBkgnd, sizeof(UxBkgndViewAttr), TextureFields()});
    {
      using S = UxTextureLabelViewAttr;
      t.push_back({"texturelabel", cViewTextureLabel, sizeof(S),
                   Concat(TextureFields(),
                          {F(S, selRed, U8, None), F(S, selGreen, U8, None), F(S, selBlue, U8, None),
                           F(S, labelOffset, U8, None), F(S, labelFontID, S32, Font), F(S, labelDefColorID, S32, Col),
                           F(S, labelSelColorID, S32, Col), F(S, labelID, S32, Str), F(S, labelFlags, U32, None),
                           F(S, spaceAfter, S32, None)})});
    }
    {
      using S = UxAnimationViewAttr;
      t.push_back({"animation", cViewAnimation, sizeof(S),
                   Concat(TextureFields(), {F(S, numFrames, U32, None), F(S, frameDelay, S32, None),
                                            F(S, frameAdvance, S32, None)})});
    }
    {
      using S = UxTextMenuItemViewAttr;
      t.push_back({"textmenuitem", cViewTextMenuItem, sizeof(S),
                   Concat(flat, {F(S, labelID, S32, Str), F(S, labelFontID, S32, Font), F(S, labelDefColorID, S32, Col),
                                 F(S, labelSelColorID, S32, Col), F(S, labelW, U8, None), F(S, numItems, U8, None),
                                 F(S, defaultItem, U8, None), F(S, overlay, U8, None), F(S, stringListID, S32, List),
                                 F(S, spaceAfter, S32, None), F(S, textFlags, U32, None)})});
    }
    {
      using S = UxNumericMenuItemViewAttr;
      t.push_back({"numericmenuitem", cViewNumericMenuItem, sizeof(S),
                   Concat(flat, {F(S, labelID, S32, Str), F(S, labelFontID, S32, Font), F(S, labelDefColorID, S32, Col),
                                 F(S, labelSelColorID, S32, Col), F(S, labelW, U8, None), F(S, overlay, U8, None),
                                 F(S, min, S16, None), F(S, max, S16, None), F(S, defaultValue, S16, None),
                                 F(S, spaceAfter, S32, None), F(S, textFlags, U32, None)})});
    }
    {
      using S = UxStaticTextViewAttr;
      t.push_back({"statictext", cViewStaticText, sizeof(S),
                   {F(S, textID, S32, Str), F(S, textFlags, U32, None), F(S, fontID, S32, Font),
                    F(S, textColorID, S32, Col), F(S, spaceAfter, S32, None)}});
    }
    {
      using S = UxDynamicTextViewAttr;
      // Shared by "dynamictext" and "text". The offsets are those of UxDynamicTextViewAttr, so
      // UxTextViewAttr has to keep these four members in the same places.
      const std::vector<Field> f = {F(S, textFlags, U32, None), F(S, fontID, S32, Font), F(S, textColorID, S32, Col),
                                    F(S, spaceAfter, S32, None)};
      t.push_back({"dynamictext", cViewDynamicText, sizeof(S), f});
      t.push_back({"text", cViewText, sizeof(UxTextViewAttr), f});
    }
    {
      using S = UxFormattedTextViewAttr;
      t.push_back({"formattedtext", cViewFormattedText, sizeof(S),
                   {F(S, textID, S32, Fmt), F(S, textFlags, U32, None), F(S, spaceAfter, S32, None)}});
    }
    {
      using S = UxListViewAttr;
      t.push_back({"list", cViewList, sizeof(S),
                   {F(S, cellW, U16, None), F(S, cellH, U16, None), F(S, cellOffX, U16, None),
                    F(S, cellOffY, U16, None), F(S, cellGap, U16, None), F(S, numCells, U16, None),
                    F(S, numVisCells, U16, None)}});
    }
    t.push_back({"line", cViewLine, sizeof(UxLineViewAttr), flat});
    {
      using S = UxGradientLineViewAttr;
      t.push_back({"gradientline", cViewGradientLine, sizeof(S),
                   {FN("color0", S, colors[0], RGBA, None), FN("color1", S, colors[1], RGBA, None),
                    F(S, translucent, U8, None)}});
    }
    {
      using S = UxEditTextViewAttr;
      t.push_back({"edittext", cViewEditText, sizeof(S),
                   {F(S, fontID, S32, Font), F(S, defColorID, S32, Col), F(S, selColorID, S32, Col),
                    F(S, maxChars, S32, None), F(S, spaceAfter, S32, None)}});
    }
    {
      using S = UxMetafileViewAttr;
      t.push_back({"metafile", cViewMetafile, sizeof(S),
                   {F(S, metafileID, S32, Meta), FN("parm0", S, parms[0], S32, None),
                    FN("parm1", S, parms[1], S32, None), FN("parm2", S, parms[2], S32, None),
                    FN("parm3", S, parms[3], S32, None)}});
    }
    {
      using S = UxTranslucencyCmdAttr;
      t.push_back({"translucency", cCmdTranslucencyMode, sizeof(S), {F(S, transMode, S32, None)}});
    }
    {
      using S = UxMoverViewAttr;
      // viewID has the ViewRef role: it names another view of the same definition by its id=
      // value, and Def checks it once all the views of that definition have been read.
      t.push_back({"mover", cViewMover, sizeof(S),
                   {F(S, viewID, S32, ViewRef), F(S, initialDelay, S16, None), F(S, delay, S16, None),
                    F(S, xIncr, S16, None), F(S, yIncr, S16, None), F(S, xMin, S16, None), F(S, xMax, S16, None),
                    F(S, yMin, S16, None), F(S, yMax, S16, None), F(S, flags, S16, None), F(S, count, S16, None)}});
    }
    {
      using S = UxCroppedTextureViewAttr;
      t.push_back({"croppedtexture", cViewCroppedTexture, sizeof(S),
                   Concat(TextureFields(), {F(S, u, U16, None), F(S, v, U16, None), F(S, uw, U16, None),
                                            F(S, vh, U16, None)})});
    }
    {
      using S = UxKmiViewAttr;
      t.push_back({"kmi", cViewKmi, sizeof(S),
                   {F(S, z, S32, None), F(S, kmiID, S32, Kmi), F(S, ktiID, S32, None),
                    F(S, rotUnitsPerDegree, S32, None), F(S, rotStepX, S32, None), F(S, rotStepY, S32, None),
                    F(S, rotStepZ, S32, None)}});
    }
    {
      using S = UxSizerViewAttr;
      t.push_back({"sizer", cViewSizer, sizeof(S),
                   {F(S, viewID, S32, ViewRef), F(S, initialDelay, S32, None), F(S, dx, F32, None),
                    F(S, dy, F32, None), F(S, dxyCount, S32, None), F(S, loopCount, S32, None),
                    F(S, loopDelay, S32, None), F(S, anchorType, S32, None), F(S, flags, U32, None)}});
    }
    {
      using S = UxFaderViewAttr;
      t.push_back({"fader", cViewFader, sizeof(S),
                   {F(S, viewID, S32, ViewRef), F(S, initialDelay, S32, None), F(S, dr, F32, None),
                    F(S, dg, F32, None), F(S, db, F32, None), F(S, da, F32, None), F(S, fadeCount, S32, None),
                    F(S, loopCount, S32, None), F(S, loopDelay, S32, None), F(S, flags, U32, None)}});
    }
    {
      using S = UxTextAnimatorViewAttr;
      t.push_back({"textanimator", cViewTextAnimator, sizeof(S),
                   {F(S, textID, S32, Str), F(S, textFlags, U32, None), F(S, fontID, S32, Font),
                    F(S, textColorID, S32, Col), F(S, spaceAfter, S32, None), F(S, initialDelay, S32, None),
                    F(S, loopDelay, S32, None), F(S, frameRateDelay, S32, None), F(S, animFlags, S32, None)}});
    }
    {
      using S = UxPathMoverViewAttr;
      t.push_back({"pathmover", cViewPathMover, sizeof(S),
                   {F(S, viewID, S32, ViewRef), F(S, initialDelay, S16, None), F(S, loopCount, S32, None),
                    F(S, loopDelay, S32, None), F(S, flags, U32, None), F(S, step, F32, None),
                    F(S, pathID, S32, PathA)}});
    }
    return t;
  }();
  return types;
}

#undef F
#undef FN

// Keys that each view accepts, application types included, because every record begins with a
// UxViewAttr. "w" and "width" are two names for one member, as are "h" and "height". "x" and "y"
// are not listed here, since each sets two members and Def handles them itself.
const std::vector<Field>& HeadFields() {
  using S = UxViewAttr;
  static const std::vector<Field> f = {
      Field{"id", offsetof(S, id), U16, None},         Field{"w", offsetof(S, width), U16, None},
      Field{"h", offsetof(S, height), U16, None},      Field{"width", offsetof(S, width), U16, None},
      Field{"height", offsetof(S, height), U16, None}, Field{"startX", offsetof(S, startX), S16, None},
      Field{"startY", offsetof(S, startY), S16, None}, Field{"targetX", offsetof(S, targetX), S16, None},
      Field{"targetY", offsetof(S, targetY), S16, None}, Field{"accelX", offsetof(S, accelX), S16, None},
      Field{"accelY", offsetof(S, accelY), S16, None}, Field{"enabled", offsetof(S, enabled), U8, None},
      Field{"selected", offsetof(S, selected), U8, None}, Field{"visible", offsetof(S, visible), U8, None},
  };
  return f;
}

// ---- Metafile records, taken from the framework's own record layouts ----

struct MetaOp {
  const char* name;
  uint16_t opcode;
  // Offsets count from the start of the whole record, including the 16-bit opcode at 0 and the
  // 16-bit mask at 2, so a record's own operands begin at byte 4.
  std::vector<Field> fields;
};

// The metafile counterpart of ViewTypes: a table built once, giving the source name, opcode and
// fields of each record. Some offsets come from the framework's structs and others are plain
// numbers. The plain numbers must be kept in step with the record layouts by hand.
const std::vector<MetaOp>& MetaOps() {
  static const std::vector<MetaOp> ops = [] {
// Defined again because the earlier F was undefined after the view tables; it is undefined once
// more at the end of this block.
#define F(S, m, k, r) Field{#m, static_cast<uint32_t>(offsetof(S, m)), k, r}
    const auto cat = [](std::vector<Field> a, const std::vector<Field>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    // The four determiners come first in every geometric record.
    const auto det = [&](const std::vector<Field>& f) {
      using D = MetafileOperands_Det;
      return cat({F(D, hsd, U8, None), F(D, vsd, U8, None), F(D, hld, U8, None), F(D, vld, U8, None)}, f);
    };
    // Byte fields named in record order from offset `at`.
    const auto bytes = [](uint32_t at, std::initializer_list<const char*> names) {
      std::vector<Field> f;
      // Each name takes the next byte. bytes(16, {"r", "g", "b", "translucent"}) puts r at 16 and
      // translucent at 19, so the order of the names is the layout.
      for (const char* n : names) f.push_back(Field{n, at++, U8, None});
      return f;
    };
    const auto points = [](int n) {
      static const char* names[] = {"x0", "y0", "x1", "y1", "x2", "y2", "x3", "y3"};
      std::vector<Field> f;
      // Coordinates are 16 bits wide and start at byte 8. points(2) puts x0, y0, x1 and y1 at 8,
      // 10, 12 and 14, so the colour bytes follow at 16; three points end at 20 and four at 24,
      // the offsets used below. The name table allows at most four points.
      for (int k = 0; k < 2 * n; ++k) f.push_back(Field{names[k], 8u + 2u * k, S16, None});
      return f;
    };
    // One colour at `at`: r, g, b, translucent, or all four as color=.
    const auto one = [&](uint32_t at) {
      return cat(bytes(at, {"r", "g", "b", "translucent"}), {Field{"color", at, RGBA, None}});
    };
    using R = MetafileOperands_Rect;
    const std::vector<Field> rect = {F(R, x, S16, None), F(R, y, S16, None), F(R, w, U16, None), F(R, h, U16, None)};
    // The rectangle records place their colour at 16. One colour takes 16 to 19, so texrect
    // continues with textureID at 20. The sixteen gradient bytes of rectGrad take 16 to 31, so
    // gradtexrect continues at 32.
    const std::vector<Field> rectOne = cat(rect, one(16));
    const std::vector<Field> rectGrad = cat(rect, bytes(16, {"r0", "g0", "b0", "r1", "g1", "b1", "r2", "g2", "b2", "r3",
                                                             "g3", "b3", "a0", "a1", "a2", "a3"}));
    const std::vector<Field> quadOne = cat(points(4), one(24));
    std::vector<MetaOp> t;
    t.push_back({"line", cMetaOp_Line, det(cat(points(2), one(16)))});
    t.push_back({"gradline", cMetaOp_GradLine,
                 det(cat(points(2), bytes(16, {"r0", "g0", "b0", "r1", "g1", "b1", "a0", "a1"})))});
    t.push_back({"tri", cMetaOp_Tri, det(cat(points(3), one(20)))});
    t.push_back({"gradtri", cMetaOp_GradTri,
                 det(cat(points(3),
                         bytes(20, {"r0", "g0", "b0", "r1", "g1", "b1", "r2", "g2", "b2", "a0", "a1", "a2"})))});
    t.push_back({"rect", cMetaOp_Rect, det(rectOne)});
    t.push_back({"gradrect", cMetaOp_GradRect, det(rectGrad)});
    t.push_back({"texrect", cMetaOp_TexRect,
                 det(cat(rectOne, {Field{"textureID", 20, S32, Tex}, Field{"clutID", 24, S32, Clut}}))});
    t.push_back({"gradtexrect", cMetaOp_GradTexRect,
                 det(cat(rectGrad, {Field{"textureID", 32, S32, Tex}, Field{"clutID", 36, S32, Clut}}))});
    using T = MetafileOperands_Text;
    t.push_back({"text", cMetaOp_Text, {F(T, textID, S32, Str), F(T, width, S32, None), F(T, flags, U32, None)}});
    t.push_back(
        {"formtext", cMetaOp_FormText, {F(T, textID, S32, Fmt), F(T, width, S32, None), F(T, flags, U32, None)}});
    t.push_back({"moveto", cMetaOp_MoveTo, det({Field{"x", 8, S16, None}, Field{"y", 10, S16, None}})});
    // This record and the next three have no determiners, so their operand directly follows the
    // opcode and mask, at byte 4.
    t.push_back({"settransmode", cMetaOp_SetTransMode, {Field{"mode", 4, S32, None}}});
    t.push_back({"setspaceafter", cMetaOp_SetSpaceAfter, {Field{"spaceAfter", 4, S32, None}}});
    t.push_back({"setfont", cMetaOp_SetFont, {Field{"fontID", 4, S32, Font}}});
    t.push_back({"settextcolor", cMetaOp_SetTextColor, {Field{"colorID", 4, S32, Col}}});
    t.push_back({"quad", cMetaOp_Quad, det(quadOne)});
    t.push_back({"gradquad", cMetaOp_GradQuad,
                 det(cat(points(4), bytes(24, {"r0", "g0", "b0", "r1", "g1", "b1", "r2", "g2", "b2", "r3", "g3", "b3",
                                               "a0", "a1", "a2", "a3"})))});
    {
      using C = MetafileOperands_GradCycleQuad;
      // The one-byte names run on from the four points: a0 is at 24 and tb3, the twenty-fifth
      // name, at 48. Adding or dropping a name shifts all those after it.
      std::vector<Field> f = cat(points(4), bytes(24, {"a0", "sr0", "sg0", "sb0", "tr0", "tg0", "tb0", "sr1", "sg1",
                                                       "sb1", "tr1", "tg1", "tb1", "sr2", "sg2", "sb2", "tr2", "tg2",
                                                       "tb2", "sr3", "sg3", "sb3", "tr3", "tg3", "tb3"}));
      static const char* steps[] = {"r0Step", "g0Step", "b0Step", "r1Step", "g1Step", "b1Step",
                                    "r2Step", "g2Step", "b2Step", "r3Step", "g3Step", "b3Step"};
      // The steps are signed, which the bytes helper cannot express. They are placed as twelve
      // consecutive bytes from r0Step, so the struct has to keep them together and in this order.
      for (uint32_t k = 0; k < 12; ++k)
        f.push_back(Field{steps[k], static_cast<uint32_t>(offsetof(C, r0Step)) + k, S8, None});
      f = cat(f, {F(C, a1, U8, None), F(C, a2, U8, None), F(C, a3, U8, None), F(C, initialDelay, S32, None),
                  F(C, stepDelay, S32, None), F(C, count, S32, None), F(C, flags, S32, None)});
      t.push_back({"gradcyclequad", cMetaOp_GradCycleQuad, det(f)});
    }
    // Has no operands; the one key it accepts is mask=, which Metafile handles for all records.
    t.push_back({"nop", cMetaOp_NOP, {}});
    {
      using M = MetafileOperands_MetaText;
      t.push_back({"metatext", cMetaOp_MetaText,
                   {F(M, textID, S32, Str), F(M, width, S32, None), F(M, flags, U32, None),
                    F(M, parseProcID, S32, None)}});
    }
    t.push_back(
        {"settextscale", cMetaOp_SetTextScale, {Field{"scaleX", 4, F32, None}, Field{"scaleY", 8, F32, None}}});
    {
      using Q = MetafileOperands_TexQuad;
      t.push_back({"texquad", cMetaOp_TexQuad,
                   det(cat(quadOne, {F(Q, textureID, S32, Tex), F(Q, clutID, S32, Clut), F(Q, u0, U8, None),
                                     F(Q, v0, U8, None), F(Q, uw, U8, None), F(Q, vh, U8, None)}))});
    }
    {
      using K = MetafileOperands_KMI;
      t.push_back({"kmi", cMetaOp_KMI,
                   det({F(K, x, S16, None), F(K, y, S16, None), F(K, w, U16, None), F(K, h, U16, None),
                        F(K, z, S32, None), F(K, kmiID, S32, Kmi), F(K, ktiID, S32, Tex),
                        F(K, rotUnitsPerDegree, S32, None), F(K, rotStepX, S32, None), F(K, rotStepY, S32, None),
                        F(K, rotStepZ, S32, None)})});
    }
#undef F
    return t;
  }();
  return ops;
}

// ---- Lines and tokens ----

struct Token {
  std::string key;    // empty for a bare value
  std::string value;
  // Tells the text "12" from the number 12: StringRef looks up a quoted value by its text and an
  // unquoted one by its id.
  bool quoted = false;
};

// number counts from 1 in the source and appears in error messages. A Line that comes out of
// Tokenize has at least one token, which is why later code reads tokens[0] without a check.
struct Line {
  int number = 0;
  std::vector<Token> tokens;
};

// Thrown by Fail and caught in Compile. It deliberately has no standard exception as a base: the
// number parsers call Fail inside a try block that catches std::logic_error, and this type passes
// through that handler.
struct Error {
  std::string text;
};

// Being noreturn, it lets functions that return a value end with a call to Fail.
[[noreturn]] void Fail(const Line& l, const std::string& what) { throw Error{std::to_string(l.number) + ": " + what}; }

// Splits the source into lines of tokens separated by spaces, tabs or carriage returns, so files
// with CRLF line ends read the same. A token is a bare value or key=value, and either value may be
// a quoted string. For instance, text="a b" becomes one token with key "text" and value "a b".
std::vector<Line> Tokenize(const std::string& source) {
  std::vector<Line> lines;
  std::istringstream in(source);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    Line line{number, {}};
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
      // A '#' starts a comment only where a token would begin; within a word, as in a#b, it is an
      // ordinary character.
      if (i >= text.size() || text[i] == '#') break;
      Token t;
      std::string word;
      bool sawEquals = false;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
        if (text[i] == '"') {
          ++i;
          std::string s;
          bool closed = false;
          while (i < text.size()) {
            char c = text[i++];
            if (c == '"') {
              closed = true;
              break;
            }
            // After a backslash, n means a newline and another character stands for itself, which
            // is how a quote or a backslash gets into a string.
            if (c == '\\' && i < text.size()) {
              c = text[i++];
              if (c == 'n') c = '\n';
            }
            s += c;
          }
          // The source is read line by line, so a string has to close on the line where it opens.
          if (!closed) Fail(line, "unterminated string");
          t.value = s;
          t.quoted = true;
          continue;
        }
        // Only the first '=' splits, so a=b=c has key "a" and value "b=c". An '=' inside quotes
        // never gets here, because the string loop above consumes it.
        if (text[i] == '=' && !sawEquals && !t.quoted) {
          sawEquals = true;
          t.key = word;
          word.clear();
          ++i;
          continue;
        }
        word += text[i++];
      }
      if (!t.quoted) t.value = word;
      line.tokens.push_back(t);
    }
    // Blank and comment lines are dropped here, but number has already counted them, so messages
    // still match the source.
    if (!line.tokens.empty()) lines.push_back(line);
  }
  return lines;
}

// Reads a whole signed 64-bit integer. Base 0 accepts decimal, hex and octal: "0x10" is 16 and
// "010" is 8. Trailing characters are refused by comparing the count used. stoll's two exceptions,
// for no number and for overflow, both derive from std::logic_error. Narrower limits are left to
// the caller, usually through InRange.
int64_t ParseInt(const Line& l, const std::string& s) {
  try {
    size_t used = 0;
    const long long v = std::stoll(s, &used, 0);
    if (used != s.size()) Fail(l, "\"" + s + "\" is not a number");
    return v;
  } catch (const std::logic_error&) {
    Fail(l, "\"" + s + "\" is not a number");
  }
}

double ParseFloat(const Line& l, const std::string& s) {
  try {
    size_t used = 0;
    const double v = std::stod(s, &used);
    if (used != s.size()) Fail(l, "\"" + s + "\" is not a number");
    return v;
  } catch (const std::logic_error&) {
    Fail(l, "\"" + s + "\" is not a number");
  }
}

// "1,2,3" gives three numbers and an empty string gives none. A gap, as in "1,,2", fails because
// the empty part is not a number.
std::vector<int64_t> ParseList(const Line& l, const std::string& s) {
  std::vector<int64_t> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, ',')) out.push_back(ParseInt(l, part));
  return out;
}

// Both limits are allowed values. v is returned so that the check can wrap the value right where
// it is narrowed.
int64_t InRange(const Line& l, int64_t v, int64_t lo, int64_t hi, const std::string& what) {
  if (v < lo || v > hi) Fail(l, what + " " + std::to_string(v) + " is out of range");
  return v;
}

// ---- The database being compiled ----

struct PendingView {
  Line line;
  const ViewType* type = nullptr;  // null for an application type
  // appType and appSize stand in for type->type and type->size when type is null; Def picks one
  // pair or the other.
  uint16_t appType = 0;
  uint32_t appSize = 0;
};

// A definition as parsed. The source lines are copied into its views, and Def turns them into
// records later, in the same order.
struct PendingDef {
  Line line;
  int32_t id = 0;
  std::vector<PendingView> views;
};

// An asset together with the source needed to finish it. The asset's id and type are set as soon
// as its statement is read, so Find and CheckAsset work on it before its data exists. Which of the
// other members are filled depends on the type.
struct PendingAsset {
  AdbWriter::Asset asset;
  Line line;
  // Resolved after parsing.
  std::vector<Line> runs;           // formatted text
  std::vector<Token> listEntries;   // string list
  uint32_t tableId = 0;             // view definitions
  std::vector<Line> records;        // metafile
  uint16_t metaW = 0, metaH = 0;
  uint32_t metaVersion = cMetafileVersion;
  std::vector<PendingDef> defs;
};

// Holds the state of one compilation: the assets in source order, plus the string and colour
// tables that references are checked against. Statement fills it, and Resolve with its helpers
// reads it. Use a new object for each source, since Run does not reset anything.
class Compiler {
 public:
  Compiler(std::string baseDir, const Files* files) : baseDir_(std::move(baseDir)), files_(files) {}

  std::vector<uint8_t> Run(const std::vector<Line>& lines) {
    size_t i = 0;
    while (i < lines.size()) i = Statement(lines, i);
    // Needs all statements parsed, so that references can point forward. It must also finish for
    // all assets before the loop below moves them out, because checks search assets_ by id and
    // read texture data from it.
    for (PendingAsset& p : assets_) Resolve(p);
    std::vector<AdbWriter::Asset> out;
    for (PendingAsset& p : assets_) out.push_back(std::move(p.asset));
    return AdbWriter::Write(databaseId_, out);
  }

 private:
  static const std::string& Word(const Line& l, size_t k) {
    if (k >= l.tokens.size()) Fail(l, "missing value");
    return l.tokens[k].value;
  }
  // The id is the second word of an asset statement. All kinds of asset share one set of ids, so a
  // font and a texture cannot both be 5. The search covers assets already stored, so call this
  // before the new one is pushed.
  int32_t AssetId(const Line& l) {
    const int64_t id = InRange(l, ParseInt(l, Word(l, 1)), INT32_MIN, INT32_MAX, "asset id");
    for (const PendingAsset& p : assets_)
      if (p.asset.id == id) Fail(l, "asset " + std::to_string(id) + " is defined twice");
    return static_cast<int32_t>(id);
  }
  // Turns the tokens from index from onward into a map, refusing bare values and keys outside
  // allowed. When a key is repeated the last one wins. Callers test count before using [], which
  // would otherwise add an empty entry.
  static std::map<std::string, Token> Keys(const Line& l, size_t from, const std::set<std::string>& allowed) {
    std::map<std::string, Token> m;
    for (size_t k = from; k < l.tokens.size(); ++k) {
      const Token& t = l.tokens[k];
      if (t.key.empty()) Fail(l, "expected key=value, found \"" + t.value + "\"");
      if (!allowed.count(t.key)) Fail(l, "unknown key \"" + t.key + "\"");
      m[t.key] = t;
    }
    return m;
  }
  // Lines up to the matching "end".
  static size_t Block(const std::vector<Line>& lines, size_t i, std::vector<Line>* body) {
    const Line& head = lines[i];
    int depth = 0;  // definitions nest inside a view-definition block
    for (size_t k = i + 1; k < lines.size(); ++k) {
      const Token& first = lines[k].tokens[0];
      if (!first.quoted && first.key.empty() && first.value == "def") ++depth;
      // An inner "end" belongs to a def: it lowers the depth and stays in the body, where ViewDefs
      // needs it. For "def 1", "end", "end" the depth goes to 1, the first "end" brings it back to
      // 0, and the second finds 0 and closes the block. The result is the index just past that
      // line.
      if (!first.quoted && first.value == "end" && lines[k].tokens.size() == 1 && depth-- == 0) return k + 1;
      body->push_back(lines[k]);
    }
    Fail(head, "block has no \"end\"");
  }
  // Files handed in by the caller come first, looked up by the name exactly as written. Otherwise
  // the file is read from disk, where a name starting with '/' is used as it is and others are
  // taken relative to baseDir_.
  std::vector<uint8_t> ReadFile(const Line& l, const std::string& name) {
    if (files_) {
      auto it = files_->find(name);
      if (it != files_->end()) return it->second;
    }
    const std::string path = name.size() && name[0] == '/' ? name : baseDir_ + "/" + name;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ToolIo::ReadFile(path, &bytes, &error)) Fail(l, error);
    return bytes;
  }
  // A texture file, checked as the texture loader checks one.
  std::vector<uint8_t> ReadTextureFile(const Line& l, const std::string& name) {
    std::vector<uint8_t> kti = ReadFile(l, name);
    char why[200];
    if (!KyrEngine::CheckKtiFileImage(kti.data(), kti.size(), why, sizeof why))
      Fail(l, name + " is not a texture file (.kti): " + why);
    return kti;
  }

  // Handles the statement that starts at line i and returns the index of the next one: i + 1 for a
  // one-line statement, or the line after "end" for a block. Each asset branch takes its id first,
  // then either builds the finished asset or stores an empty one of the right type for Resolve to
  // complete.
  size_t Statement(const std::vector<Line>& lines, size_t i) {
    const Line& l = lines[i];
    const std::string& kw = l.tokens[0].value;
    if (kw == "database") {
      // Sets the database's own id and adds no asset. Without this statement the id stays 0.
      databaseId_ = static_cast<uint32_t>(InRange(l, ParseInt(l, Word(l, 1)), 0, UINT32_MAX, "database id"));
      return i + 1;
    }
    PendingAsset p;
    p.line = l;
    if (kw == "strings") {
      const int32_t id = AssetId(l);
      std::vector<Line> body;
      const size_t next = Block(lines, i, &body);
      std::map<int64_t, std::string> byId;
      for (const Line& b : body) {
        if (b.tokens.size() != 2 || !b.tokens[1].quoted) Fail(b, "expected: <string id> \"text\"");
        const int64_t sid = InRange(b, ParseInt(b, b.tokens[0].value), 0, 65535, "string id");
        if (byId.count(sid)) Fail(b, "string " + std::to_string(sid) + " is defined twice");
        byId[sid] = b.tokens[1].value;
      }
      // The map is ordered, so its last key is the highest id and fixes the table size. Ids 0 and
      // 5 give six entries with 1 to 4 empty, and an empty block gives an empty table.
      std::vector<std::string> strings(byId.empty() ? 0 : byId.rbegin()->first + 1);
      for (auto& [sid, s] : byId) strings[sid] = s;
      // String references are checked against the first string table in the source. Later tables
      // are stored as assets but do not change what StringRef finds.
      if (!stringsDefined_) {
        strings_ = strings;
        stringsDefined_ = true;
      }
      p.asset = AdbWriter::StringTable(id, strings);
      assets_.push_back(std::move(p));
      return next;
    }
    if (kw == "colors") {
      const int32_t id = AssetId(l);
      std::vector<Line> body;
      const size_t next = Block(lines, i, &body);
      std::map<int64_t, AdbWriter::Rgba> byId;
      for (const Line& b : body) {
        if (b.tokens.size() != 5) Fail(b, "expected: <colour id> r g b a");
        const int64_t cid = InRange(b, ParseInt(b, b.tokens[0].value), 0, 65535, "colour id");
        uint8_t c[4];
        for (int k = 0; k < 4; ++k) c[k] = static_cast<uint8_t>(InRange(b, ParseInt(b, b.tokens[1 + k].value), 0, 255, "channel"));
        byId[cid] = {c[0], c[1], c[2], c[3]};
      }
      // Sized by the highest id, like the string table; ids that were not given keep a
      // default-constructed colour.
      std::vector<AdbWriter::Rgba> colors(byId.empty() ? 0 : byId.rbegin()->first + 1);
      for (auto& [cid, c] : byId) colors[cid] = c;
      // As with strings, the first colour table sets the limit that ColourRef applies.
      if (!colorsDefined_) {
        numColors_ = static_cast<uint32_t>(colors.size());
        colorsDefined_ = true;
      }
      p.asset = AdbWriter::ColorTable(id, colors);
      assets_.push_back(std::move(p));
      return next;
    }
    if (kw == "font") {
      const int32_t id = AssetId(l);
      auto k = Keys(l, 2, {"firstChar", "spaceWidth", "spaceAfter", "monoWidth", "dropWidth", "baseLineSpace"});
      // Reads an optional key that has to fit a byte. The range check applies to a value that was
      // given, and otherwise def is used.
      auto u8 = [&](const char* key, int64_t def) {
        return static_cast<uint8_t>(k.count(key) ? InRange(l, ParseInt(l, k[key].value), 0, 255, key) : def);
      };
      AdbWriter::FontRecord f;
      f.firstChar = u8("firstChar", 32);
      f.spaceWidth = u8("spaceWidth", 0);
      f.spaceAfter = u8("spaceAfter", 0);
      f.monoWidth = u8("monoWidth", 0);
      f.dropWidth = u8("dropWidth", 0);
      f.baseLineSpace = static_cast<int8_t>(
          k.count("baseLineSpace") ? InRange(l, ParseInt(l, k["baseLineSpace"].value), -128, 127, "baseLineSpace") : 0);
      p.asset = AdbWriter::Font(id, f);
      assets_.push_back(std::move(p));
      return i + 1;
    }
    if (kw == "formatted") {
      const int32_t id = AssetId(l);
      // The run lines are only collected here. They name strings and colours that may be defined
      // later, so Resolve parses them.
      const size_t next = Block(lines, i, &p.runs);
      p.asset = AdbWriter::Asset{id, AdbWriter::cFormattedText, {}};
      assets_.push_back(std::move(p));
      return next;
    }
    if (kw == "metafile") {
      const int32_t id = AssetId(l);
      auto k = Keys(l, 2, {"w", "h", "version"});
      if (!k.count("w") || !k.count("h")) Fail(l, "a metafile needs w= and h= (its design size)");
      p.metaW = static_cast<uint16_t>(InRange(l, ParseInt(l, k["w"].value), 0, 65535, "w"));
      p.metaH = static_cast<uint16_t>(InRange(l, ParseInt(l, k["h"].value), 0, 65535, "h"));
      if (k.count("version"))
        p.metaVersion = static_cast<uint32_t>(InRange(l, ParseInt(l, k["version"].value), 0, UINT32_MAX, "version"));
      // The records stay as source lines until Resolve, because they can refer to assets further
      // down.
      const size_t next = Block(lines, i, &p.records);
      p.asset = AdbWriter::Asset{id, AdbWriter::cMetafile, {}};
      assets_.push_back(std::move(p));
      return next;
    }
    if (kw == "stringlist") {
      const int32_t id = AssetId(l);
      // AssetId has already insisted on a second token, so begin() + 2 is at most end(); a list
      // with no entries is allowed.
      p.listEntries.assign(l.tokens.begin() + 2, l.tokens.end());
      p.asset = AdbWriter::Asset{id, AdbWriter::cStringList, {}};
      assets_.push_back(std::move(p));
      return i + 1;
    }
    if (kw == "path") {
      const int32_t id = AssetId(l);
      std::vector<Line> body;
      const size_t next = Block(lines, i, &body);
      std::vector<AdbWriter::Vertex> v;
      for (const Line& b : body) {
        if (b.tokens.size() != 3) Fail(b, "expected: x y z");
        v.push_back({static_cast<float>(ParseFloat(b, b.tokens[0].value)),
                     static_cast<float>(ParseFloat(b, b.tokens[1].value)),
                     static_cast<float>(ParseFloat(b, b.tokens[2].value))});
      }
      p.asset = AdbWriter::Path(id, v);
      assets_.push_back(std::move(p));
      return next;
    }
    if (kw == "blob") {
      const int32_t id = AssetId(l);
      auto k = Keys(l, 2, {"file", "bytes", "generate"});
      std::vector<uint8_t> data;
      if (k.count("file")) data = ReadFile(l, k["file"].value);
      if (k.count("generate")) {
        if (k["generate"].value != "cardicon") Fail(l, "blob generate= knows only cardicon");
        data = CardIcon();
      }
      // bytes= is appended to whatever file= or generate= produced, so the keys can be combined: a
      // three-byte file with bytes=1,2 gives five bytes.
      if (k.count("bytes"))
        for (int64_t b : ParseList(l, k["bytes"].value)) data.push_back(static_cast<uint8_t>(InRange(l, b, 0, 255, "byte")));
      p.asset = AdbWriter::Raw(id, AdbWriter::cBlob, data);
      assets_.push_back(std::move(p));
      return i + 1;
    }
    if (kw == "palette") {
      const int32_t id = AssetId(l);
      auto k = Keys(l, 2, {"type", "vx", "vy"});
      const std::string type = k.count("type") ? k["type"].value : "8bit";
      if (type != "4bit" && type != "8bit") Fail(l, "palette type must be 4bit or 8bit");
      const auto v = [&](const char* key) {
        return static_cast<uint16_t>(k.count(key) ? InRange(l, ParseInt(l, k[key].value), 0, 65535, key) : 0);
      };
      p.asset = AdbWriter::Palette(id, type == "4bit" ? AdbWriter::c4BitClut : AdbWriter::c8BitClut, v("vx"), v("vy"), {});
      assets_.push_back(std::move(p));
      return i + 1;
    }
    if (kw == "texture") {
      const int32_t id = AssetId(l);
      p.asset = Texture(l, id);
      assets_.push_back(std::move(p));
      return i + 1;
    }
    if (kw == "picture") {
      const int32_t id = AssetId(l);
      p.asset = Picture(l, id);
      assets_.push_back(std::move(p));
      return i + 1;
    }
    if (kw == "viewdefs") {
      const int32_t id = AssetId(l);
      auto k = Keys(l, 2, {"table"});
      // Without table= the table id is the asset's own id.
      p.tableId = static_cast<uint32_t>(k.count("table") ? ParseInt(l, k["table"].value) : id);
      std::vector<Line> body;
      const size_t next = Block(lines, i, &body);
      // The body is split into definitions and view types now, so an unknown type is reported
      // while parsing. The field values wait for Resolve.
      ViewDefs(body, &p.defs);
      p.asset = AdbWriter::Asset{id, AdbWriter::cViewDefTable, {}};
      assets_.push_back(std::move(p));
      return next;
    }
    Fail(l, "unknown statement \"" + kw + "\"");
  }

  // Builds a texture asset from a PNG, from a ready texture file, or from neither. A PNG sets
  // type, depth and size by itself. The keys type=, depth=, width= and height= are applied
  // afterwards and override that. With kti= those values come from the keys alone, so the size
  // stays 0 and the depth 16 unless they are given.
  AdbWriter::Asset Texture(const Line& l, int32_t id) {
    auto k = Keys(l, 2, {"png", "format", "kti", "type", "depth", "width", "height", "palette"});
    static const std::map<std::string, uint32_t> kTypes = {{"4bit", AdbWriter::c4BitTexture},
                                                           {"8bit", AdbWriter::c8BitTexture},
                                                           {"16bit", AdbWriter::c16BitTexture},
                                                           {"bkgnd", AdbWriter::cBkgndTexture}};
    uint32_t type = AdbWriter::c16BitTexture, depth = 16, width = 0, height = 0;
    std::vector<uint8_t> kti;
    if (k.count("png")) {
      std::vector<uint8_t> rgba;
      int w = 0, h = 0;
      std::string why;
      // A PNG is read from disk relative to baseDir_; the caller's file map is consulted only by
      // ReadFile.
      const std::string path = baseDir_ + "/" + k["png"].value;
      if (!Host::Png::Read(path, &rgba, &w, &h, &why)) Fail(l, "cannot read " + path + ": " + why);
      KtiTool::Image image;
      image.width = static_cast<uint32_t>(w);
      image.height = static_cast<uint32_t>(h);
      image.texels.resize(image.width * image.height);
      // The decoded image has four bytes per pixel, so texel t starts at byte 4 * t.
      for (size_t t = 0; t < image.texels.size(); ++t)
        image.texels[t] = {rgba[4 * t], rgba[4 * t + 1], rgba[4 * t + 2], rgba[4 * t + 3]};
      KyrEngine::KyrPixelFormat psm = KyrEngine::cTexPSMCT32;
      if (k.count("format") && !KtiTool::ParseFormat(k["format"].value, &psm))
        Fail(l, "unknown texture format \"" + k["format"].value + "\"");
      // Formats other than the two indexed ones count as depth 16, including the 32-bit default,
      // so a PNG without format= becomes a 16-bit type texture asset.
      depth = psm == KyrEngine::cTexPSMT4 ? 4 : psm == KyrEngine::cTexPSMT8 ? 8 : 16;
      type = depth == 4 ? AdbWriter::c4BitTexture : depth == 8 ? AdbWriter::c8BitTexture : AdbWriter::c16BitTexture;
      KtiTool::KtiWriter writer;
      if (!writer.AddTexture("t" + std::to_string(id), psm, image, {}, &why)) Fail(l, why);
      kti = writer.Build();
      width = image.width;
      height = image.height;
    } else if (k.count("kti")) {
      kti = ReadTextureFile(l, k["kti"].value);
    }
    if (k.count("type")) {
      auto it = kTypes.find(k["type"].value);
      if (it == kTypes.end()) Fail(l, "unknown texture type \"" + k["type"].value + "\"");
      type = it->second;
    }
    if (k.count("depth")) depth = static_cast<uint32_t>(ParseInt(l, k["depth"].value));
    // Tested after depth= has been applied, so it covers the given value as well as the derived
    // one.
    if (depth != 4 && depth != 8 && depth != 16) Fail(l, "texture depth must be 4, 8 or 16");
    if (k.count("width")) width = static_cast<uint32_t>(ParseInt(l, k["width"].value));
    if (k.count("height")) height = static_cast<uint32_t>(ParseInt(l, k["height"].value));
    const int32_t palette = k.count("palette") ? static_cast<int32_t>(ParseInt(l, k["palette"].value)) : -1;
    return AdbWriter::Texture(id, type, depth, width, height, palette, kti);
  }

  // A picture: a blob whose payload is a texture asset's 32-byte head (the
  // marker -1, depth, width, height, palette -1, three zero words) followed
  // by a texture file of one texture, which the screens upload themselves.
  AdbWriter::Asset Picture(const Line& l, int32_t id) {
    auto k = Keys(l, 2, {"png", "format", "kti"});
    // Both counts are 0 or 1, so equality means neither or both were given; exactly one is
    // accepted.
    if (k.count("png") == k.count("kti")) Fail(l, "a picture needs png= or kti=");
    std::vector<uint8_t> kti;
    if (k.count("png")) {
      kti = Texture(l, id).data;
      // Texture returns a complete asset, head included. The head is dropped so that both branches
      // leave a bare texture file in kti, and a new head is put in front below.
      kti.erase(kti.begin(), kti.begin() + 32);  // the texture asset's own head
    } else {
      if (k.count("format")) Fail(l, "format= goes with png=");
      kti = ReadTextureFile(l, k["kti"].value);
    }
    KyrEngine::KtiHeader head;
    std::memcpy(&head, kti.data(), sizeof head);
    if (head.nTextures != 1) Fail(l, "a picture's texture file must hold one texture");
    // Both checked inside the file (as the loader checks it) above.
    uint32_t texOffset = 0;
    // The file stores addresses as if it were loaded at target, so subtracting target turns one
    // into a file offset: with target 0x1000, address 0x1040 means byte 0x40. The first step reads
    // the table entry, the second the texture header it points to.
    std::memcpy(&texOffset, kti.data() + (head.texture.addr - head.target), 4);
    KyrEngine::PSTexHeader tex;
    std::memcpy(&tex, kti.data() + (texOffset - head.target), sizeof tex);
    const uint32_t depth = tex.psm == KyrEngine::cTexPSMT4 ? 4 : tex.psm == KyrEngine::cTexPSMT8 ? 8 : 16;
    // The texture header keeps width and height as powers of two: tw = 7 gives 1 << 7 = 128. The
    // size written here therefore comes from the texture file and not from the source line.
    const uint32_t words[8] = {0xFFFFFFFFu, depth, 1u << tex.tw, 1u << tex.th, 0xFFFFFFFFu, 0, 0, 0};
    std::vector<uint8_t> data(sizeof words);
    std::memcpy(data.data(), words, sizeof words);
    data.insert(data.end(), kti.begin(), kti.end());
    return AdbWriter::Raw(id, AdbWriter::cBlob, std::move(data));
  }

  // Splits the body that Block collected into definitions, each running from its "def" line to its
  // own "end". Definition ids have to be unique within this table.
  void ViewDefs(const std::vector<Line>& body, std::vector<PendingDef>* defs) {
    for (size_t i = 0; i < body.size(); ++i) {
      const Line& l = body[i];
      if (l.tokens[0].value != "def") Fail(l, "expected \"def <id>\"");
      PendingDef d;
      d.line = l;
      d.id = static_cast<int32_t>(InRange(l, ParseInt(l, Word(l, 1)), INT32_MIN, INT32_MAX, "definition id"));
      for (const PendingDef& o : *defs)
        if (o.id == d.id) Fail(l, "definition " + std::to_string(d.id) + " is defined twice");
      bool ended = false;
      // The inner loop advances the same index as the outer one and stops on "end", so the outer
      // ++i moves on to the next "def".
      for (++i; i < body.size(); ++i) {
        const Line& v = body[i];
        if (v.tokens[0].value == "end" && v.tokens.size() == 1) {
          ended = true;
          break;
        }
        d.views.push_back(View(v));
      }
      if (!ended) Fail(l, "definition has no \"end\"");
      defs->push_back(std::move(d));
    }
  }

  // Settles only which type a line means: a name, type=<number>, or "app <number> size=<bytes>".
  // The remaining keys are not looked at until Def, when the assets they refer to are known.
  PendingView View(const Line& l) {
    PendingView v;
    v.line = l;
    const Token& t = l.tokens[0];
    if (t.value == "app") {
      const int64_t type = ParseInt(l, Word(l, 1));
      if (type < cViewAppTypesBase || type > 65535) Fail(l, "application view types start at 100");
      v.appType = static_cast<uint16_t>(type);
      // size= may stand anywhere on the line. The lower limit of 24 matches Def, where fields
      // given by offset may not start before byte 24. Since 0 is out of range, it can mean "not
      // given" in the test below.
      for (const Token& k : l.tokens)
        if (k.key == "size") v.appSize = static_cast<uint32_t>(InRange(l, ParseInt(l, k.value), 24, 4096, "size"));
      if (!v.appSize) Fail(l, "an application view needs size=<bytes of its attribute record>");
      return v;
    }
    // -1 means that no type= was written. It cannot match an entry, because the type numbers in
    // the table are unsigned.
    int64_t number = -1;
    if (t.key == "type") number = ParseInt(l, t.value);
    for (const ViewType& vt : ViewTypes())
      if ((number < 0 && t.key.empty() && vt.name == t.value) || vt.type == number) v.type = &vt;
    // These cases are tested before the general failure so that each gets a message saying why the
    // number is refused.
    if (number == cViewNOP || t.value == "nop") Fail(l, "view type 24 (no operation) cannot be in a definition");
    if (number >= cNumStdViewTypes && number < cViewAppTypesBase)
      Fail(l, "view type " + std::to_string(number) + " is neither standard nor an application type");
    if (!v.type) Fail(l, "unknown view type \"" + t.value + "\"");
    return v;
  }

  // ---- Resolution and checks ----

  const PendingAsset* Find(int32_t id) const {
    // Returns a pointer into assets_, which is good only until another asset is added; resolution
    // adds none.
    for (const PendingAsset& p : assets_)
      if (p.asset.id == id) return &p;
    return nullptr;
  }

  // Turns a reference into a string id. Quoted text is searched for in the first string table, and
  // the lowest id wins if the text occurs twice. An unquoted value is taken as the id itself and
  // has to lie inside the table, so with no string table at all, each reference fails.
  int32_t StringRef(const Line& l, const Token& t) {
    if (t.quoted) {
      for (size_t s = 0; s < strings_.size(); ++s)
        if (strings_[s] == t.value) return static_cast<int32_t>(s);
      Fail(l, "string \"" + t.value + "\" is not in the string table");
    }
    const int64_t id = ParseInt(l, t.value);
    if (id < 0 || id >= static_cast<int64_t>(strings_.size()))
      Fail(l, "string id " + std::to_string(id) + " is beyond the string table of " +
                  std::to_string(strings_.size()));
    return static_cast<int32_t>(id);
  }

  // Reports a missing asset and one of the wrong type differently. Several types can be accepted
  // because a texture, for one, may be stored as any of four.
  void CheckAsset(const Line& l, int32_t id, std::initializer_list<uint32_t> types, const char* what) {
    const PendingAsset* p = Find(id);
    if (!p) Fail(l, std::string(what) + " asset " + std::to_string(id) + " is not in the database");
    for (uint32_t t : types)
      if (p->asset.type == t) return;
    Fail(l, "asset " + std::to_string(id) + " is not a " + what);
  }

  // Completes the four kinds of asset that Statement left empty, replacing each with a finished
  // one under the same id. Assets of other types were complete when parsed and pass through
  // unchanged.
  void Resolve(PendingAsset& p) {
    if (p.asset.type == AdbWriter::cFormattedText) {
      std::vector<AdbWriter::FormattedRun> runs;
      for (const Line& r : p.runs) {
        if (r.tokens[0].value != "run") Fail(r, "expected: run font=<id> color=<id> text=<string>");
        auto k = Keys(r, 1, {"font", "color", "text"});
        if (!k.count("text")) Fail(r, "a run needs text=");
        AdbWriter::FormattedRun run;
        run.fontId = k.count("font") ? static_cast<int32_t>(ParseInt(r, k["font"].value)) : 0;
        run.colorId = k.count("color") ? ColourRef(r, k["color"]) : 0;
        run.textId = StringRef(r, k["text"]);
        runs.push_back(run);
      }
      p.asset = AdbWriter::FormattedText(p.asset.id, runs);
    } else if (p.asset.type == AdbWriter::cStringList) {
      std::vector<int32_t> ids;
      // The entries come from the statement's own line, so errors are reported with that line's
      // number.
      for (const Token& t : p.listEntries) ids.push_back(StringRef(p.line, t));
      p.asset = AdbWriter::StringList(p.asset.id, ids);
    } else if (p.asset.type == AdbWriter::cMetafile) {
      p.asset = AdbWriter::Raw(p.asset.id, AdbWriter::cMetafile, Metafile(p));
    } else if (p.asset.type == AdbWriter::cViewDefTable) {
      std::vector<AdbWriter::ViewDef> defs;
      for (const PendingDef& d : p.defs) defs.push_back(Def(d));
      p.asset = AdbWriter::ViewDefTable(p.asset.id, p.tableId, defs);
    }
  }

  // Colour ids are given as numbers only. The limit applies when the source defines a colour
  // table; without one, the id is taken as written, unlike a string reference.
  int32_t ColourRef(const Line& l, const Token& t) {
    const int64_t id = ParseInt(l, t.value);
    if (colorsDefined_ && (id < 0 || id >= numColors_))
      Fail(l, "colour id " + std::to_string(id) + " is beyond the colour table of " + std::to_string(numColors_));
    return static_cast<int32_t>(id);
  }

  // Writes the low bytes of v with the least significant first. A negative value arrives as its
  // two's complement, so -2 in two bytes becomes FE FF. There is no bounds check here: the caller
  // has to make sure that off + bytes fits in rec.
  static void Put(std::vector<uint8_t>& rec, uint32_t off, uint64_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) rec[off + b] = static_cast<uint8_t>(v >> (8 * b));
  }

  // Encodes one value into the record. The role comes first, since strings and colours are
  // resolved to ids. Four-channel colours and floats are written whole and return early. What is
  // left is an integer, range-checked against its kind before it is narrowed, so a value that does
  // not fit is an error and is never cut off.
  void PutField(const Line& l, std::vector<uint8_t>& rec, const Field& f, const Token& t) {
    int64_t v = 0;
    switch (f.role) {
      case Str: v = StringRef(l, t); break;
      case Col: v = ColourRef(l, t); break;
      default:
        if (f.kind == RGBA) {
          const std::vector<int64_t> c = ParseList(l, t.value);
          if (c.size() != 4) Fail(l, std::string(f.name) + " needs r,g,b,a");
          for (int k = 0; k < 4; ++k) rec[f.offset + k] = static_cast<uint8_t>(InRange(l, c[k], 0, 255, f.name));
          return;
        }
        if (f.kind == F32) {
          const float x = static_cast<float>(ParseFloat(l, t.value));
          uint32_t bits;
          // Copies the float's bit pattern into an integer, so that Put writes it in the same byte
          // order as the other fields.
          std::memcpy(&bits, &x, 4);
          Put(rec, f.offset, bits, 4);
          return;
        }
        v = ParseInt(l, t.value);
    }
    switch (f.kind) {
      case U8: Put(rec, f.offset, InRange(l, v, 0, 255, f.name), 1); break;
      case S8: Put(rec, f.offset, InRange(l, v, -128, 127, f.name), 1); break;
      case U16: Put(rec, f.offset, InRange(l, v, 0, 65535, f.name), 2); break;
      case S16: Put(rec, f.offset, InRange(l, v, -32768, 32767, f.name), 2); break;
      case U32: Put(rec, f.offset, InRange(l, v, 0, UINT32_MAX, f.name), 4); break;
      default: Put(rec, f.offset, InRange(l, v, INT32_MIN, INT32_MAX, f.name), 4); break;
    }
  }

  // A 4- or 8-bit texture draws through its palette: the view's clutID must
  // name a palette asset, as the framework lists it when the view is loaded.
  void CheckPalette(const Line& l, const ViewType& vt, const std::vector<uint8_t>& rec, std::set<int32_t>* vram) {
    const Field* tex = nullptr;
    const Field* clut = nullptr;
    for (const Field& f : vt.fields) {
      if (f.role == Tex) tex = &f;
      if (f.role == Clut) clut = &f;
    }
    // Types that have no texture and palette pair need no check.
    if (!tex || !clut) return;
    // The ids are read back from the finished record, not from the tokens. This means a key that
    // was left out is seen as the 0 the record holds, and asset 0 is then looked up.
    auto get = [&](uint32_t off) {
      int32_t v;
      std::memcpy(&v, rec.data() + off, 4);
      return v;
    };
    const int32_t texId = get(tex->offset);
    const PendingAsset* t = Find(texId);
    if (!t) Fail(l, "texture asset " + std::to_string(texId) + " is not in the database");
    uint32_t depth = 16;
    // The depth is the second word of the texture asset's data, after the marker. Textures are
    // built while parsing, so the data is already there. Data too short to hold the word counts as
    // 16-bit, which needs no palette.
    if (t->asset.data.size() >= 8) std::memcpy(&depth, t->asset.data.data() + 4, 4);
    if (depth == 16) return;
    const int32_t clutId = get(clut->offset);
    CheckAsset(l, clutId, {AdbWriter::c4BitClut, AdbWriter::c8BitClut}, "palette");
    // The palette is added to the caller's set and so counts towards the definition's limit on
    // graphics assets, just like the texture.
    vram->insert(clutId);
  }

  // The metafile asset's data: header, Begin, the records, End.
  std::vector<uint8_t> Metafile(const PendingAsset& p) {
    std::vector<uint8_t> out(sizeof(MetafileHeader), 0);
    Put(out, offsetof(MetafileHeader, version), p.metaVersion, 4);
    Put(out, offsetof(MetafileHeader, viewW), p.metaW, 2);
    Put(out, offsetof(MetafileHeader, viewH), p.metaH, 2);
    const auto add = [&](const std::vector<uint8_t>& rec) { out.insert(out.end(), rec.begin(), rec.end()); };
    // Starts a record at the fixed length its opcode calls for, zeroed, with a mask that lets it
    // always run. Operands that the source leaves out therefore stay 0.
    const auto record = [](uint16_t opcode) {
      std::vector<uint8_t> rec(MetafileParser::RecordBytes(opcode), 0);
      Put(rec, 0, opcode, 2);
      Put(rec, 2, cMetaOp_ExecuteAlways, 2);
      return rec;
    };
    add(record(cMetaOp_Begin));
    for (const Line& l : p.records) {
      const MetaOp* op = nullptr;
      for (const MetaOp& o : MetaOps())
        if (!l.tokens[0].quoted && l.tokens[0].key.empty() && l.tokens[0].value == o.name) op = &o;
      if (!op) Fail(l, "unknown metafile record \"" + l.tokens[0].value + "\"");
      std::vector<uint8_t> rec = record(op->opcode);
      for (size_t k = 1; k < l.tokens.size(); ++k) {
        const Token& t = l.tokens[k];
        if (t.key.empty()) Fail(l, "expected key=value, found \"" + t.value + "\"");
        // Accepted on all records, so it is handled before the field lookup; it replaces the
        // default mask in bytes 2 and 3.
        if (t.key == "mask") {
          Put(rec, 2, InRange(l, ParseInt(l, t.value), 0, 65535, "mask"), 2);
          continue;
        }
        const Field* f = nullptr;
        for (const Field& h : op->fields)
          if (t.key == h.name) f = &h;
        if (!f) Fail(l, "metafile record \"" + std::string(op->name) + "\" has no field \"" + t.key + "\"");
        // An unquoted number in a reference field has three cases. From -4 to -1 it is stored as
        // it stands, without a lookup: textureID=-2 becomes FE FF FF FF. Zero skips the asset
        // checks below. Above zero, the asset must exist and have the right type. String and
        // colour ids have no case here because PutField checks them.
        if (f->role != None && !t.quoted) {
          const int64_t v = ParseInt(l, t.value);
          if (v < 0) {  // a view parameter
            Put(rec, f->offset, InRange(l, v, -4, -1, std::string(f->name) + " parameter"), 4);
            continue;
          }
          const int32_t id = static_cast<int32_t>(v);
          if (id > 0) switch (f->role) {
              case Tex:
                CheckAsset(l, id, {AdbWriter::c4BitTexture, AdbWriter::c8BitTexture, AdbWriter::c16BitTexture,
                                   AdbWriter::cBkgndTexture},
                           "texture");
                break;
              case Clut:
                CheckAsset(l, id, {AdbWriter::c4BitClut, AdbWriter::c8BitClut}, "palette");
                break;
              case Fmt: CheckAsset(l, id, {AdbWriter::cFormattedText}, "formatted text"); break;
              case Kmi: CheckAsset(l, id, {AdbWriter::cKmi}, "model"); break;
              default: break;
            }
        }
        PutField(l, rec, *f, t);
      }
      add(rec);
    }
    add(record(cMetaOp_End));
    return out;
  }

  // Builds the records of one definition. For each view it allocates a zeroed record, sets the
  // defaults, applies the keys in source order and then checks the palette. References between
  // views and the count of graphics assets are checked last, since they need the whole definition.
  AdbWriter::ViewDef Def(const PendingDef& d) {
    AdbWriter::ViewDef out;
    out.id = d.id;
    std::set<int32_t> vram;  // graphics assets the definition references
    std::set<int64_t> viewIds;
    // The pointers refer to lines inside d, which outlives this function's use of them.
    std::vector<std::pair<const Line*, int64_t>> viewRefs;
    for (const PendingView& v : d.views) {
      const Line& l = v.line;
      const uint32_t size = v.type ? v.type->size : v.appSize;
      std::vector<uint8_t> rec(size, 0);
      Put(rec, offsetof(UxViewAttr, type), v.type ? v.type->type : v.appType, 2);
      // Views are enabled and visible unless told otherwise. These are set before the keys are
      // read, so enabled=0 or visible=0 still takes effect.
      rec[offsetof(UxViewAttr, enabled)] = 1;
      rec[offsetof(UxViewAttr, visible)] = 1;
      for (size_t k = 1; k < l.tokens.size(); ++k) {
        const Token& t = l.tokens[k];
        if (t.key.empty()) {
          if (!v.type && k == 1) continue;  // the application type number
          Fail(l, "expected key=value, found \"" + t.value + "\"");
        }
        if (t.key == "type" || t.key == "size") continue;
        // x= and y= set both the start and the target. Keys apply from left to right: "x=10
        // targetX=50" starts at 10 with target 50, while "targetX=50 x=10" ends with 10 in both.
        if (t.key == "x" || t.key == "y") {
          const int64_t c = InRange(l, ParseInt(l, t.value), -32768, 32767, t.key);
          Put(rec, t.key == "x" ? offsetof(UxViewAttr, startX) : offsetof(UxViewAttr, startY), c, 2);
          Put(rec, t.key == "x" ? offsetof(UxViewAttr, targetX) : offsetof(UxViewAttr, targetY), c, 2);
          continue;
        }
        // Application records have no field table, so their fields are written as
        // kind@offset=value: u16@24=5 stores 5 in bytes 24 and 25.
        const size_t at = t.key.find('@');
        if (!v.type && at != std::string::npos) {
          static const std::map<std::string, std::pair<Kind, int>> kinds = {
              {"u8", {U8, 1}}, {"s8", {S8, 1}}, {"u16", {U16, 2}}, {"s16", {S16, 2}},
              {"u32", {U32, 4}}, {"s32", {S32, 4}}, {"f32", {F32, 4}}, {"rgba", {RGBA, 4}}};
          auto kind = kinds.find(t.key.substr(0, at));
          if (kind == kinds.end()) Fail(l, "unknown field kind in \"" + t.key + "\"");
          const int64_t off = ParseInt(l, t.key.substr(at + 1));
          // The first 24 bytes can be reached only through the named head fields. The last byte of
          // the field has to lie inside the record: in a record of 32 bytes s32@28 just fits,
          // since 28 + 4 = 32, but s32@30 does not.
          if (off < 24 || off + kind->second.second > size) Fail(l, "field " + t.key + " lies outside the record");
          PutField(l, rec, Field{"field", static_cast<uint32_t>(off), kind->second.first, None}, t);
          continue;
        }
        // The type's own fields are searched after the common ones and the last match is kept, so
        // a type field would win over a head field of the same name. Application views have the
        // head fields alone.
        const Field* f = nullptr;
        for (const Field& h : HeadFields())
          if (t.key == h.name) f = &h;
        if (v.type)
          for (const Field& h : v.type->fields)
            if (t.key == h.name) f = &h;
        if (!f) Fail(l, "view type \"" + std::string(v.type ? v.type->name : "app") + "\" has no field \"" + t.key + "\"");
        PutField(l, rec, *f, t);
        // The plain number is needed for the reference checks below. Quoted text was already
        // resolved by PutField, and colours and floats are not ids, so they give 0 instead of
        // being parsed as integers.
        const int64_t value = t.quoted ? 0 : (f->kind == RGBA || f->kind == F32 ? 0 : ParseInt(l, t.value));
        switch (f->role) {
          case Tex:
            CheckAsset(l, static_cast<int32_t>(value), {AdbWriter::c4BitTexture, AdbWriter::c8BitTexture,
                                                        AdbWriter::c16BitTexture, AdbWriter::cBkgndTexture},
                       "texture");
            // A set, so a texture shared by several views counts once.
            vram.insert(static_cast<int32_t>(value));
            break;
          case Clut: break;  // checked below, by the texture's depth
          case List: CheckAsset(l, static_cast<int32_t>(value), {AdbWriter::cStringList}, "string list"); break;
          case Fmt: CheckAsset(l, static_cast<int32_t>(value), {AdbWriter::cFormattedText}, "formatted text"); break;
          case Meta: CheckAsset(l, static_cast<int32_t>(value), {AdbWriter::cMetafile}, "metafile"); break;
          case Kmi: CheckAsset(l, static_cast<int32_t>(value), {AdbWriter::cKmi}, "model"); break;
          case PathA: CheckAsset(l, static_cast<int32_t>(value), {AdbWriter::cPath}, "path"); break;
          // A mover may name a view that comes later in the definition, so the id is noted now and
          // checked after the last view.
          case ViewRef: viewRefs.push_back({&l, value}); break;
          default: break;
        }
        // Only ids written with id= are collected, so a view that others refer to needs an
        // explicit one, even if it is 0.
        if (t.key == "id") viewIds.insert(value);
      }
      // Has to follow the key loop, because textureID and clutID may come in either order.
      if (v.type) CheckPalette(l, *v.type, rec, &vram);
      out.records.push_back(std::move(rec));
    }
    // Each failure is reported at the line that holds the reference, not at the "def" line.
    for (auto& [l, id] : viewRefs)
      if (!viewIds.count(id)) Fail(*l, "view " + std::to_string(id) + " is not in definition " + std::to_string(d.id));
    // Counts distinct textures named by textureID in the views plus the palettes of their 4- and
    // 8-bit textures. Exactly 64 is accepted.
    if (vram.size() > 64)
      Fail(d.line, "definition " + std::to_string(d.id) + " references " + std::to_string(vram.size()) +
                       " graphics assets; at most 64");
    return out;
  }

  std::string baseDir_;
  const Files* files_ = nullptr;
  uint32_t databaseId_ = 0;
  std::vector<PendingAsset> assets_;
  std::vector<std::string> strings_;
  bool stringsDefined_ = false;
  // Signed and 64 bits wide so that it compares directly with the parsed id, which may be
  // negative.
  int64_t numColors_ = 0;
  bool colorsDefined_ = false;
};

}  // namespace

// Runs one compilation with a fresh Compiler. ok is set only after Run has returned, so a failure
// at any stage leaves the error text instead: source name, line number and reason, as in
// "menu.ui:12: missing value".
Result Compile(const std::string& source, const std::string& sourceName, const std::string& baseDir,
               const Files* files) {
  Result r;
  try {
    Compiler c(baseDir, files);
    r.adb = c.Run(Tokenize(source));
    r.ok = true;
  } catch (const Error& e) {
    r.error = sourceName + ":" + e.text;
  }
  return r;
}

// Files named in the source are looked for next to it: "ui/menu.ui" gives the folder "ui", and a
// path without a slash gives ".". For a file directly under the root the folder is empty, and the
// "/" added when names are joined makes the path absolute again.
Result CompileFile(const std::string& path, const Files* files) {
  std::string text, error;
  if (!ToolIo::ReadText(path, &text, &error)) {
    Result r;
    // The message from ReadText already names the file, so nothing is put in front of it.
    r.error = error;
    return r;
  }
  const size_t slash = path.find_last_of('/');
  return Compile(text, path, slash == std::string::npos ? "." : path.substr(0, slash), files);
}

}  // namespace Uic
