#include "common/KyrEngine/ZFont.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/FontMetrics_font.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"

namespace KyrEngine {

using KyrCore::zprintf;
using KyrMath::SVector2;
using KyrMath::Vector2;

namespace {

bool IsBlank(unsigned char byte) { return std::isspace(byte) != 0; }

int Length(const char* text, int length) { return length < 0 ? static_cast<int>(std::strlen(text)) : length; }

}  // namespace

ZFont::ZFont(ZFontMetrics* m)
    : metrics(m),
      txMan(nullptr),
      txIndex(-1),
      TW(0),
      TH(0),
      fontScaleX(1.0f),
      fontScaleY(1.0f),
      nominalCharGap(1.0f),
      fontDir("") {}

float ZFont::Advance(unsigned char byte) const {
  if (IsBlank(byte)) return fontScaleX * static_cast<float>(metrics->SpaceWidth());
  return fontScaleX * metrics->GetMetrics(byte)->width + nominalCharGap;
}

bool ZFont::Bind(TextureManager* store) {
  const int index = store->LookupTextureByName(metrics->TextureName(), nullptr);
  const TextureManager::TextureEntry* e = store->Entry(index);
  if (!e) {
    zprintf("<< err: font texture \"%s\" is not in \"%s%s\"\n", metrics->TextureName(), fontDir,
            metrics->KtiFileName());
    return false;
  }
  txMan = store;
  txIndex = index;
  TW = e->tw;
  TH = e->th;
  return true;
}

bool ZFont::LoadTexture(KyrCore::ZFileSystem* fs, TextureManager* store, KyrCore::ZAllocator* allocator) {
  char path[KyrCore::ZFileSystem::kMaxPath];
  const int n = std::snprintf(path, sizeof path, "%s%s", fontDir, metrics->KtiFileName());
  if (n < 0 || n >= static_cast<int>(sizeof path)) {
    zprintf("<< err: font file name \"%s%s\" is too long\n", fontDir, metrics->KtiFileName());
    return false;
  }
  const auto device = KyrCore::ZFileSystem::cLogDev_AUTO_FilesRoot;
  unsigned size = 0, allocSize = 0;
  if (!fs->GetSizes(device, path, &size, &allocSize) || size == 0) {
    zprintf("<< err: font file \"%s\" is missing\n", path);
    return false;
  }
  unsigned char* block = fs->ReadFile(device, path, allocator);
  if (!block) {
    zprintf("<< err: font file \"%s\" could not be read\n", path);
    return false;
  }
  auto* file = reinterpret_cast<KtiHeader*>(block);
  if (!file->Relocate(size)) {
    zprintf("<< err: font file \"%s\" is damaged (the check above says how)\n", path);
    allocator->zfree(block);
    return false;
  }
  store->LoadTextureFile(file, nullptr, nullptr, false);
  return Bind(store);
}

bool ZFont::LoadTexture(TextureManager* store, KyrCore::ZAllocator* allocator) {
  char path[KyrCore::ZFileSystem::kMaxPath];
  const int n = std::snprintf(path, sizeof path, "%s%s", fontDir, metrics->KtiFileName());
  if (n < 0 || n >= static_cast<int>(sizeof path)) {
    zprintf("<< err: font file name \"%s%s\" is too long\n", fontDir, metrics->KtiFileName());
    return false;
  }
  if (!store->LoadTextureFile(path, allocator, nullptr, nullptr, false)) return false;
  return Bind(store);
}

Vector2 ZFont::MeasureString(const char* text, int length) const {
  const int n = Length(text, length);
  float width = 0.0f;
  for (int i = 0; i < n; ++i) width += Advance(static_cast<unsigned char>(text[i]));
  return Vector2(width, fontScaleY * static_cast<float>(metrics->CellHeight()));
}

Vector2 ZFont::LimitString(const char* text, int* length, float maxWidth) const {
  const int n = Length(text, *length);
  float width = 0.0f;
  int taken = 0;
  for (; taken < n; ++taken) {
    const float advance = Advance(static_cast<unsigned char>(text[taken]));
    if (width + advance > maxWidth) break;
    width += advance;
  }
  *length = taken;
  return Vector2(width, fontScaleY * static_cast<float>(metrics->CellHeight()));
}

int ZFont::CountNonBlank(const char* text, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (!IsBlank(static_cast<unsigned char>(text[i]))) ++count;
  return count;
}

Vector2 ZFont::AddString(const Vector2& position, RGBA8 colour, const char* text, int length, RenderContext* rc,
                         VifDmaConstructor* data) {
  const int n = Length(text, length);
  if (!txMan) return Vector2(position.x + MeasureString(text, n).x, position.y);
  const int most = static_cast<int>(ZFTS::maxSprites);
  Vector2 pen = position;
  int start = 0, visible = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsBlank(static_cast<unsigned char>(text[i]))) ++visible;
    if (visible < most && i - start + 1 < most && i != n - 1) continue;
    // A chunk ends at byte i.
    const int bytes = i - start + 1;
    const char* chunk = text + start;
    if (visible == 0) {
      pen.x += fontScaleX * static_cast<float>(metrics->SpaceWidth()) * static_cast<float>(bytes);
    } else if (ZFTS* packet = rc->AddZFTS(data, static_cast<unsigned>(visible))) {
      packet->SetTexture(txMan, txIndex);
      pen = WriteStringToPacket(pen, colour, chunk, bytes, packet);
    } else {
      pen.x += MeasureString(chunk, bytes).x;  // no room left: the text goes on undrawn
    }
    start = i + 1;
    visible = 0;
  }
  return pen;
}

Vector2 ZFont::WriteStringToPacket(const Vector2& position, RGBA8 colour, const char* text, int n,
                                   ZFTS* packet) const {
  packet->SetColor(colour);
  const float h = fontScaleY * static_cast<float>(metrics->CellHeight());
  const float top = position.y + fontScaleY * static_cast<float>(metrics->Descent()) - h;
  const unsigned sprites = packet->N();
  Vector2* v = packet->V();
  SVector2* uv = packet->UV();
  float x = position.x;
  unsigned k = 0;
  for (int i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsBlank(byte)) {
      x += fontScaleX * static_cast<float>(metrics->SpaceWidth());
      continue;
    }
    const FontMetricsRect* r = metrics->GetMetrics(byte);
    const float w = fontScaleX * r->width;
    if (k < sprites) {
      v[2 * k] = Vector2(x, top);
      v[2 * k + 1] = Vector2(x + w, top + h);
      uv[2 * k] = SVector2(r->uv_tlx, r->uv_tly);
      uv[2 * k + 1] = SVector2(r->uv_brx, r->uv_bry);
      ++k;
    }
    x += w + nominalCharGap;
  }
  return Vector2(x, position.y);
}

ZFontMetrics* NewDebugFontMetrics(KyrCore::ZAllocator* allocator) { return GetMetrics_font(allocator); }

}  // namespace KyrEngine
