/*
 * Draws a description with the engine and copies back what the display presents. StartEngine must
 * succeed before Render, because both work on one static Engine that holds the console, the models
 * and the capture. For each picture DrawPicture opens a frame, draws the backdrop and passes the
 * elements in order to DrawElement, which works out drift and fade and calls the drawing for the
 * element's kind. The result reaches Capture two passes later, and Render then gives it to the
 * sink. Models are found by element index, so Render needs the same description that StartEngine
 * was given.
 */
#include "moviebuilder/MovieRender.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "app/core/Fonts.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZFont.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxKmiView.h"
#include "common/fw/UxTextMgr.h"
#include "dbwriter/AdbWriter.h"
#include "demokit/DemoKit.h"
#include "kmic/KmiCompiler.h"
#include "platform/host/video/Video.h"
#include "uidemokit/UiDemo.h"

namespace MovieBuilder {

using namespace KyrEngine;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265358979f;
// One picture lasts 1001/30000 s, about 33.37 ms, so picture 30 is drawn for 1.001 s and not for 1
// s.
constexpr double kPictureSeconds = 1001.0 / 30000.0;
// The display shows what a frame drew two flips later: a picture drawn in
// loop pass i is the one presented during pass i + kLag.
constexpr int kLag = 2;

// Keeps the latest picture the display presented.
class Capture : public Host::Video::Presenter {
 public:
  // Copies the pixels, taken as packed rows of four bytes each, so they stay readable after the
  // display's call returns. A later picture replaces the earlier one.
  void Present(const Host::Video::PictureView& p, uint64_t) override {
    latest.assign(p.rgba, p.rgba + Host::Video::kWidth * Host::Video::kHeight * 4);
  }
  std::vector<uint8_t> latest;
};

struct Engine {
  DemoKit::Demo demo;
  DemoKit::UiScreen screen;
  // Borrowed: the video host owns the presenter once StartEngine has moved it there.
  Capture* capture = nullptr;
  ZFont* debugFont = nullptr;
  std::vector<ZModel*> models;  // one for each element, null but for models
};
// The drawing functions reach the render context through this pointer, so none of them may run
// before StartEngine has set it.
Engine* g_engine = nullptr;

// The UI database: the twenty font assets (as the application's) and a
// model for each model element, in its colour.
constexpr int32_t kFirstModel = 40;

// Compiles a mesh to a lit model image. The compiler's message goes no further; StartEngine
// reports a model that the asset manager does not return, with the line of its statement.
std::vector<uint8_t> Model(const Kmic::Mesh& mesh) {
  Kmic::Options o;
  o.light = true;
  o.lightDir = Vector3(-0.4f, 0.5f, 0.75f);
  std::vector<uint8_t> image;
  std::string err;
  Kmic::Compile(mesh, o, &image, &err);
  return image;
}

std::vector<uint8_t> Database(const Description& d) {
  std::vector<AdbWriter::Asset> assets;
  // Font ids start at 0 and must stay in this order, since DrawText selects fonts by number.
  for (int32_t id = 0; id < static_cast<int32_t>(Fonts::cNumUxFonts); ++id) {
    AdbWriter::FontRecord f;
    // Character 33 is '!', so the space, 32, lies below the first glyph and needs a width of its
    // own.
    f.firstChar = 33;
    f.spaceWidth = 5;
    assets.push_back(AdbWriter::Font(id, f));
  }
  for (size_t i = 0; i < d.elements.size(); ++i) {
    const Element& e = d.elements[i];
    if (e.kind != Kind::Model) continue;
    const Kmic::Color a{e.colour.r, e.colour.g, e.colour.b, 255};
    // Only the buoy uses the second colour; without colour2 it is a near white.
    const Rgb second = e.hasColour2 ? e.colour2 : Rgb{240, 240, 240};
    const Kmic::Color b{second.r, second.g, second.b, 255};
    Kmic::Mesh mesh = e.text == "hull"   ? Kmic::Hull("hull", 30, 12, 6, a, "")
                      : e.text == "buoy" ? Kmic::Buoy("buoy", 4, 10, a, b, "")
                                         : Kmic::Box("box", Vector3(-5, -5, -5), Vector3(5, 5, 5), a, "");
    // The id comes from the element's index, not from a count of models: a model that is element 3
    // gets id 43 even if elements 0 to 2 are texts. StartEngine looks it up with the same sum.
    assets.push_back(AdbWriter::Raw(kFirstModel + static_cast<int32_t>(i), AdbWriter::cKmi, Model(mesh)));
  }
  return AdbWriter::Write(0, assets);
}

// ---- drawing ----

RGBA8 Colour(const Rgb& c, float alpha) {
  // The chip's full alpha is 128, not 255: 1.0 gives 128 and 0.5 gives 64. Clamping comes first,
  // as a value outside the range would not fit the scale.
  return RGBA8{c.r, c.g, c.b, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 128.0f + 0.5f)};
}

Rgb Mix(const Rgb& a, const Rgb& b, float k) {
  // The subtraction is done in int, so a falling channel works too: from 200 to 100 at k = 0.25
  // gives 175. With k from 0 to 1 the result stays within a byte.
  auto m = [k](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * k)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Corners go in strip order: top left, top right, bottom left, bottom right. Going round the
// outline instead would cross the two triangles.
void Quad(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3, RGBA8 c0, RGBA8 c1, RGBA8 c2,
          RGBA8 c3) {
  ZG4* q = g_engine->demo.rc->AddZG4(gPort->kyrFrameVDC, 1);
  // Without room for a packet the shape is left out and the picture goes on.
  if (!q) return;
  q->V()[0] = p0, q->V()[1] = p1, q->V()[2] = p2, q->V()[3] = p3;
  q->C()[0] = c0, q->C()[1] = c1, q->C()[2] = c2, q->C()[3] = c3;
}

// Triangles: three vertices each, sent in packets of at most 90 vertices.
void Triangles(const std::vector<Vector2>& v, const std::vector<RGBA8>& c) {
  // 90 divides by three, so no triangle is split between packets. A full ring has 64 * 6 = 384
  // vertices: four packets of 90 and one of 24.
  for (size_t at = 0; at < v.size(); at += 90) {
    const unsigned n = static_cast<unsigned>(std::min<size_t>(90, v.size() - at));
    ZG3* t = g_engine->demo.rc->AddZG3(gPort->kyrFrameVDC, n);
    if (!t) return;
    for (unsigned i = 0; i < n; ++i) {
      t->V()[i] = v[at + i];
      t->C()[i] = c[at + i];
    }
  }
}

// Eases from 0 to 1 with no speed at either end: 0.25 gives 0.156, 0.5 gives 0.5. Values outside
// the range hold at the ends, so callers may pass an age beyond the duration.
float Smooth(float k) {
  k = std::clamp(k, 0.0f, 1.0f);
  return k * k * (3 - 2 * k);
}

// A deterministic random number in [0, 1) from a seed and an index.
float Random(uint32_t seed, uint32_t i, uint32_t salt) {
  // Unsigned arithmetic wraps by definition, so the same inputs give the same number on each
  // machine. The salt separates the properties of one particle, and the added 1 keeps all-zero
  // inputs from hashing to 0.
  uint32_t h = seed * 747796405u + i * 2891336453u + salt * 277803737u + 1u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // Keeps 24 bits, which a float holds exactly; with all 32 the largest values could round up to
  // 1.
  return float(h >> 8) / float(1u << 24);
}

void DrawBackdrop(const Description& d) {
  const RGBA8 top = Colour(d.top, 1), bottom = Colour(d.bottom, 1);
  Quad(Vector2(0, 0), Vector2(640, 0), Vector2(0, 448), Vector2(640, 448), top, top, bottom, bottom);
}

void DrawText(const Element& e, float x, float y, float alpha) {
  // These numbers are font ids in the UI database; a name not matched below keeps HYARLB.
  int font = 15;  // HYARLB at 1.0
  if (e.font == "HYARL") font = 9;
  if (e.font == "HYARLBNO") font = 12;
  if (e.font == "HYCOMS") font = 18;
  gPort->font = static_cast<UxID>(font);
  // Text colours are the graphics chip's: 128 is full intensity.
  gPort->textColorRGBA = UxColor{uint8_t(e.colour.r / 2 + 1), uint8_t(e.colour.g / 2 + 1), uint8_t(e.colour.b / 2 + 1),
                                 255};
  gPort->fontScaleX = gPort->fontScaleY = e.size;
  // The port's alpha runs to 256, unlike the 128 of the primitives' colours.
  gPort->alpha = static_cast<int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 256.0f);
  const uint32_t flags = cTextPortColor | cTextPortFontScale;
  int count = 0;
  // The width comes unscaled.
  const float w = static_cast<float>(UxTextMgr_GetWidth(e.text.c_str(), &count, flags)) * e.size;
  const int h = static_cast<int>(UxTextMgr_GetHeight(e.text.c_str()) * e.size);
  // The pen goes to the left end and lower edge of the text's box: a text 200 wide and 20 high
  // centred on 320, 224 starts at 220, 234.
  UxGraphicsMgr_MoveTo(static_cast<int16_t>(std::lround(x - w / 2)), static_cast<int16_t>(std::lround(y + h / 2.0f)));
  UxTextMgr_DrawString(e.text.c_str(), -1, flags);
  // The port outlasts this call, so its alpha goes back to full; font, colour and scale are set
  // anew by the next text.
  gPort->alpha = 256;
}

void DrawRing(const Element& e, float x, float y, float alpha, float age) {
  constexpr int kSegments = 64;
  const float sweep = e.sweep > 0 ? Smooth(age / e.sweep) : 1.0f;
  // The number of segments follows the arc, 32 for a half ring, so their length stays about even.
  // The minimum of one avoids dividing by zero below when the sweep has just begun.
  const int n = std::max(1, static_cast<int>(std::ceil(kSegments * sweep)));
  // A width beyond the radius gives a full disc instead of a negative inner radius.
  const float r0 = std::max(0.0f, e.radius - e.width), r1 = e.radius;
  std::vector<Vector2> v;
  std::vector<RGBA8> c;
  const Rgb inner = e.hasColour2 ? e.colour2 : e.colour;
  for (int i = 0; i < n; ++i) {
    // Angles start at the top and grow clockwise, because y points down. Dividing by n puts the
    // last edge exactly at the end of the sweep.
    const float a0 = -kPi / 2 + 2 * kPi * sweep * i / n, a1 = -kPi / 2 + 2 * kPi * sweep * (i + 1) / n;
    const Vector2 p0(x + r0 * std::cos(a0), y + r0 * std::sin(a0)), p1(x + r1 * std::cos(a0), y + r1 * std::sin(a0));
    const Vector2 p2(x + r0 * std::cos(a1), y + r0 * std::sin(a1)), p3(x + r1 * std::cos(a1), y + r1 * std::sin(a1));
    const RGBA8 ci = Colour(inner, alpha), co = Colour(e.colour, alpha);
    // Two triangles share the edge p1-p2; the colours follow the same order, so p0 and p2 take the
    // inner colour.
    v.insert(v.end(), {p0, p1, p2, p2, p1, p3});
    c.insert(c.end(), {ci, co, ci, ci, co, co});
  }
  Triangles(v, c);
}

void DrawStar(const Element& e, float x, float y, float alpha, float age) {
  const int n = e.points;
  const float turn = e.spin * age * kPi / 180.0f;
  const float inner = e.radius * 0.45f;
  const RGBA8 centre = Colour(e.hasColour2 ? e.colour2 : e.colour, alpha), rim = Colour(e.colour, alpha);
  std::vector<Vector2> v;
  std::vector<RGBA8> c;
  // A fan round the centre, two triangles a point: five points make ten. Even rim corners lie on
  // the full radius and odd ones on the inner, so ra and rb swap at each step and neighbours share
  // a corner.
  for (int i = 0; i < 2 * n; ++i) {
    const float a0 = turn - kPi / 2 + kPi * i / n, a1 = turn - kPi / 2 + kPi * (i + 1) / n;
    const float ra = i % 2 ? inner : e.radius, rb = i % 2 ? e.radius : inner;
    v.insert(v.end(), {Vector2(x, y), Vector2(x + ra * std::cos(a0), y + ra * std::sin(a0)),
                       Vector2(x + rb * std::cos(a1), y + rb * std::sin(a1))});
    c.insert(c.end(), {centre, rim, rim});
  }
  Triangles(v, c);
}

void DrawModel(const Element& e, ZModel* model, float x, float y, float age, float life) {
  if (!model) return;
  // Zoom is eased over the element's life, while the turn below is linear: angle 30 with turn 45
  // stands at 120 degrees after 2 s.
  const float zoom = e.zoom0 + (e.zoom1 - e.zoom0) * Smooth(age / life);
  const float w = e.w * zoom, h = e.h * zoom;
  Vector3 rotate((e.angle[0] + e.turn[0] * age) * kPi / 180.0f, (e.angle[1] + e.turn[1] * age) * kPi / 180.0f,
                 (e.angle[2] + e.turn[2] * age) * kPi / 180.0f);
  UxModelFit_Draw(model, x - w / 2, y - h / 2, x + w / 2, y + h / 2, 2000.0f, &rotate, false, 1000.0f,
                  Vector3(0, 0, 0), false);
  // The model's packets leave the 2-D state to the next primitives.
  VifDmaConstructor* list = g_engine->demo.rc->GetConstructionVDC();
  Packets::Add_NormalAlpha(list);
  Packets::Add_ZWrite_OFF(list);
  Packets::Add_ZTE_OFF(list);
}

// A burst from the element's place: each particle leaves at a time of its
// own within the first half of the element's life, flies out within the
// spread (centred upwards), falls with gravity and fades over its life.
void DrawParticles(const Element& e, float x, float y, float alpha, float age, float life) {
  // Nothing is kept between pictures: each position is computed from the age alone, so a picture
  // does not depend on those drawn before it.
  std::vector<Vector2> v;
  std::vector<RGBA8> c;
  for (int i = 0; i < e.count; ++i) {
    const uint32_t k = static_cast<uint32_t>(i);
    // `life` is the element's and `e.life` the particle's. An element of 4 s releases its
    // particles between 0 and 2 s.
    const float born = Random(e.seed, k, 1) * life * 0.5f;
    const float t = age - born;
    if (t < 0 || t > e.life) continue;
    // -90 degrees is up, as y points down. A spread of 60 gives angles from -120 to -60.
    const float angle = (-90.0f + (Random(e.seed, k, 2) - 0.5f) * e.spread) * kPi / 180.0f;
    const float speed = e.speed * (0.35f + 0.65f * Random(e.seed, k, 3));
    const float px = x + std::cos(angle) * speed * t;
    // Positive gravity adds to y and so pulls down: straight up at 150 with gravity 120, a
    // particle is 90 pixels above its start after 1 s.
    const float py = y + std::sin(angle) * speed * t + 0.5f * e.gravity * t * t;
    const float size = 2.0f + 4.0f * Random(e.seed, k, 4);
    const float fade = alpha * (1.0f - Smooth(t / e.life));
    const Rgb col = e.hasColour2 ? Mix(e.colour, e.colour2, Random(e.seed, k, 5)) : e.colour;
    const RGBA8 rc = Colour(col, fade);
    const float spin = t * 6 + Random(e.seed, k, 6) * 6;
    // Two perpendicular half sides of a turning square, which is therefore 4 to 12 pixels wide.
    const Vector2 ax(std::cos(spin) * size, std::sin(spin) * size), ay(-std::sin(spin) * size, std::cos(spin) * size);
    const Vector2 p(px, py);
    v.insert(v.end(), {p - ax - ay, p + ax - ay, p - ax + ay, p - ax + ay, p + ax - ay, p + ax + ay});
    c.insert(c.end(), 6, rc);
  }
  Triangles(v, c);
}

void DrawElement(const Element& e, ZModel* model, float t) {
  // The end is exclusive, and passing this test proves `to` > `from`, so the divisions by life are
  // sound. `to` must already be a real time: an element still holding -1 would not be drawn.
  if (t < e.from || t >= e.to) return;
  const float life = e.to - e.from, age = t - e.from;
  float alpha = 1.0f;
  // The lower of fade in and fade out wins. With a fade of 1 s from 2 to 5 s, alpha is 0.5 at 2.5
  // s and 0.156 at 4.75 s; a life shorter than two fades stays below full.
  if (e.fade > 0) alpha = std::min(Smooth(age / e.fade), Smooth((e.to - t) / e.fade));
  const float k = Smooth(age / life);
  const float x = e.x + e.dx * k, y = e.y + e.dy * k;
  switch (e.kind) {
    case Kind::Text: DrawText(e, x, y, alpha); break;
    case Kind::Rect: {
      // The first colour is on the left corners and the second on the right, so the blend runs
      // sideways, unlike the backdrop's.
      const RGBA8 a = Colour(e.colour, alpha), b = Colour(e.hasColour2 ? e.colour2 : e.colour, alpha);
      Quad(Vector2(x - e.w / 2, y - e.h / 2), Vector2(x + e.w / 2, y - e.h / 2), Vector2(x - e.w / 2, y + e.h / 2),
           Vector2(x + e.w / 2, y + e.h / 2), a, b, a, b);
      break;
    }
    case Kind::Ring: DrawRing(e, x, y, alpha, age); break;
    case Kind::Star: DrawStar(e, x, y, alpha, age); break;
    case Kind::Model: DrawModel(e, model, x, y, age, life); break;
    case Kind::Particles: DrawParticles(e, x, y, alpha, age, life); break;
  }
}

void DrawPicture(const Description& d, float t) {
  Engine& g = *g_engine;
  DemoKit::BeginUiFrame(g.demo, DemoKit::BeginFrame(g.demo), g.debugFont);
  VifDmaConstructor* list = g.demo.rc->GetConstructionVDC();
  // With depth writing and testing off, only the drawing order decides what covers what.
  Packets::Add_NormalAlpha(list);
  Packets::Add_ZWrite_OFF(list);
  Packets::Add_ZTE_OFF(list);
  DrawBackdrop(d);
  for (size_t i = 0; i < d.elements.size(); ++i) DrawElement(d.elements[i], g.models[i], t);
  DemoKit::EndFrame(g.demo);
}

}  // namespace

bool StartEngine(const std::string& disc, const Description& d, std::string* error) {
  // The console is started once a process; a further call returns here without looking at its
  // arguments.
  if (g_engine) return true;
  static Engine engine;
  g_engine = &engine;
  std::vector<std::string> args = {"moviebuilder", "--headless", "--disc", disc};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must stay unchanged until Start returns.
  for (std::string& a : args) argv.push_back(a.data());
  DemoKit::Setup setup{"moviebuilder", {0, 0, 0, 0}, -1, nullptr, true};
  // The headless output's checksum lines are not wanted here: standard output
  // is parked while the console starts, and the pictures come to a capture.
  std::fflush(stdout);
  const int savedOut = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  const int started = DemoKit::Start(static_cast<int>(argv.size()), argv.data(), setup, &engine.demo);
  // Flushed before descriptor 1 is restored, or the console's buffered lines would still reach the
  // real output.
  std::fflush(stdout);
  if (savedOut >= 0) dup2(savedOut, 1);
  if (savedOut >= 0) close(savedOut);
  if (null >= 0) close(null);
  // A negative result means that the console is running; anything else ends the start.
  if (started >= 0) {
    *error = "the console does not start with the disc folder " + disc;
    return false;
  }
  auto capture = std::make_unique<Capture>();
  // The pointer is taken before the move below empties `capture`.
  engine.capture = capture.get();
  Host::Video::InitWith(std::move(capture), -1, {}, "");
  DemoKit::StartUiDatabase(engine.demo, Database(d), &engine.screen);
  UxAssetMgr_InitKmis(engine.screen.database);
  for (size_t i = 0; i < d.elements.size(); ++i) {
    void* model = nullptr;
    if (d.elements[i].kind == Kind::Model) {
      model = UxAssetMgr_GetKmi(static_cast<UxID>(kFirstModel + static_cast<int32_t>(i)));
      if (!model) {
        *error = "the model of line " + std::to_string(d.elements[i].line) + " was refused";
        return false;
      }
    }
    // Non-models get a null entry, which keeps this list parallel to the elements.
    engine.models.push_back(static_cast<ZModel*>(model));
  }

  // Static like the engine, since drawing goes on after this function returns.
  static KyrCore::ZFileSystem zfs;
  zfs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
  zfs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
  UxFontMgr_Init();
  static Fonts fonts;
  KyrCore::ZStackAllocator& alloc = *engine.demo.heap;
  fonts.InitFonts(&alloc);
  engine.debugFont = fonts.InitDebugFont(&zfs, engine.screen.textures, &alloc);
  fonts.InitFontAssets();
  fonts.SyncFonts();
  fonts.LoadFrontEndFonts(&zfs, engine.screen.textures, &alloc);
  // Checks the four fonts a description can name; other fonts do not stop the start.
  for (ZFont* f : {fonts._HYARL, fonts._HYARLBNO, fonts._HYARLB, fonts._HYCOMS})
    if (!f || !f->Loaded()) {
      *error = "the game fonts do not load from " + disc + "/RIPTYD/HY";
      return false;
    }
  return true;
}

bool Render(const Description& d, const PictureSink& sink, std::string* error) {
  if (!g_engine) {
    *error = "the engine is not started";
    return false;
  }
  const int pictures = d.Pictures();
  // Two extra passes bring out the last pictures: 300 pictures take 302 passes, the first two
  // deliver nothing and pass 301 delivers picture 299.
  for (int pass = 0; pass < pictures + kLag; ++pass) {
    // The extra passes repeat the last picture's time. Multiplying by the index, instead of adding
    // up steps, keeps rounding errors from growing.
    DrawPicture(d, static_cast<float>(std::min(pass, pictures - 1) * kPictureSeconds));
    const int shown = pass - kLag;
    // The pixels are valid only during the call, as a later pass overwrites them. A refusing sink
    // has set the error itself.
    if (shown >= 0 && !sink(g_engine->capture->latest.data(), shown, error)) return false;
  }
  return true;
}

}  // namespace MovieBuilder
