#include "common/KyrEngine/StandardRezavudize2001.h"

#include <cstdarg>
#include <cstdio>

#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZFont.h"
#include "common/KyrEngine/ZGC.h"
#include "platform/host/video/Video.h"

namespace KyrEngine {

ZGC* StandardRezavudize2001::zgc = nullptr;
RenderContext* StandardRezavudize2001::rc = nullptr;
VifDmaConstructor* StandardRezavudize2001::scratchVDC = nullptr;

namespace {
const char* Text(const char* s) { return s ? s : ""; }
}  // namespace

void StandardRezavudize2001::Setup(ZGC* gc, RenderContext* context, VifDmaConstructor* writer) {
  zgc = gc;
  rc = context;
  scratchVDC = writer;
}

void StandardRezavudize2001::SpitLine(float& x, float& y, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // longer lines are cut
  va_end(args);
  if (ZFont* font = zgc ? zgc->GetDebugFont() : nullptr) {
    font->AddString(KyrMath::Vector2(x + 3.0f, y + 3.0f), RGBA8{0, 0, 0, 64}, text, -1, rc, scratchVDC);
    font->AddString(KyrMath::Vector2(x, y), RGBA8{192, 192, 192, 128}, text, -1, rc, scratchVDC);
  }
  y += 35.0f;
}

void StandardRezavudize2001::ZAssertScreenDumpCallback(const char* expression, const char* file, int line,
                                                       const char* text1, const char* text2) {
  if (!rc || !zgc || !scratchVDC) return;
  // The screen's text also goes to standard error, in one line, for runs
  // nobody watches (headless) and for the terminal of a windowed one.
  std::fflush(stdout);
  std::fprintf(stderr, "assertion failed: %s at %s(%d): %s %s\n", Text(expression), Text(file), line, Text(text1),
               Text(text2));
  rc->PrepareDirectFrameDraw();
  rc->AddInitialContext(scratchVDC);
  if (DrawMatrixUpload* m = rc->AddDrawMatrixUpload(scratchVDC))
    m->SetMtx(rc->Calculate2dDrawMatrix(KyrMath::Vector2(0.0f, 0.0f), KyrMath::Vector2(640.0f, 448.0f)));
  VifDmaConstructor* list = rc->GetConstructionVDC();
  Packets::Add_NormalAlpha(list);
  Packets::Add_ZWrite_OFF(list);
  Packets::Add_ZTE_OFF(list);
  zgc->TextHeight(12.0f);
  zgc->TextAlignment(KyrMath::Vector2(0.0f, 0.0f));
  float x = 25.0f, y = 60.0f;
  SpitLine(x, y, "*** A S S E R T I O N   F A I L E D ***");
  SpitLine(x, y, "%s", Text(expression));
  SpitLine(x, y, "%s(%d)", Text(file), line);
  SpitLine(x, y, "%s %s", Text(text1), Text(text2));
  rc->LaunchDirectFrameDraw();
  std::fflush(stdout);
  Host::Video::Halt(cAssertExitStatus);
}

}  // namespace KyrEngine
