#include "fepictures/FePictures.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "generated/FontMetrics_HYARLB.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/host/png/Png.h"
#include "toolio/ToolIo.h"

namespace FePictures {

namespace {

constexpr int kTeamSize = 128;
constexpr int kTrackW = 256, kTrackH = 128;
constexpr int kLoadingW = 512, kLoadingH = 256;

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v / 255.0f) * 255.0f)); }

Rgba Mix(Rgba a, Rgba b, float t) {
  t = Clamp01(t);
  return {Byte(a.r + (b.r - a.r) * t), Byte(a.g + (b.g - a.g) * t), Byte(a.b + (b.b - a.b) * t),
          Byte(a.a + (b.a - a.a) * t)};
}

Rgba Scale(Rgba c, float k) { return {Byte(c.r * k), Byte(c.g * k), Byte(c.b * k), c.a}; }

Image Blank(int w, int h, Rgba c) {
  Image im;
  im.width = w;
  im.height = h;
  im.texels.assign(size_t(w) * size_t(h), c);
  return im;
}

// Blends c over the texel by coverage (0..1) times c's alpha.
void Blend(Image* im, int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= im->width || y >= im->height) return;
  Rgba& d = im->texels[size_t(y) * size_t(im->width) + size_t(x)];
  const float a = Clamp01(coverage) * (c.a / 255.0f);
  const float da = d.a / 255.0f;
  const float oa = a + da * (1.0f - a);
  if (oa <= 0.0f) return;
  auto ch = [&](uint8_t s, uint8_t t) { return Byte((s * a + t * da * (1.0f - a)) / oa); };
  d = {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), Byte(oa * 255.0f)};
}

void FillRect(Image* im, int x0, int y0, int x1, int y1, Rgba c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Blend(im, x, y, c, 1.0f);
}

// A vertical gradient over the rows y0..y1.
void Gradient(Image* im, int y0, int y1, Rgba top, Rgba bottom) {
  for (int y = y0; y < y1; ++y) {
    const Rgba c = Mix(top, bottom, float(y - y0) / float(std::max(1, y1 - y0 - 1)));
    for (int x = 0; x < im->width; ++x) Blend(im, x, y, c, 1.0f);
  }
}

// A filled disc with a one-texel soft edge.
void Disc(Image* im, float cx, float cy, float radius, Rgba c) {
  for (int y = int(cy - radius - 2); y <= int(cy + radius + 2); ++y)
    for (int x = int(cx - radius - 2); x <= int(cx + radius + 2); ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      Blend(im, x, y, c, radius + 0.5f - d);
    }
}

// A wave line: y = base + amp sin(x / period), thickness t.
void Wave(Image* im, float base, float amp, float period, float phase, float t, Rgba c, int x0, int x1) {
  for (int x = x0; x < x1; ++x) {
    const float yc = base + amp * std::sin((x + 0.5f) / period + phase);
    for (int y = int(yc - t - 2); y <= int(yc + t + 2); ++y) Blend(im, x, y, c, t + 0.5f - std::fabs(y + 0.5f - yc));
  }
}

// Bilinear sample of an RGBA image at texel coordinates (u, v).
Rgba Sample(const Image& im, float u, float v) {
  u = std::clamp(u - 0.5f, 0.0f, float(im.width - 1));
  v = std::clamp(v - 0.5f, 0.0f, float(im.height - 1));
  const int x0 = int(u), y0 = int(v);
  const int x1 = std::min(x0 + 1, im.width - 1), y1 = std::min(y0 + 1, im.height - 1);
  const float fx = u - x0, fy = v - y0;
  auto at = [&](int x, int y) { return im.texels[size_t(y) * size_t(im.width) + size_t(x)]; };
  return Mix(Mix(at(x0, y0), at(x1, y0), fx), Mix(at(x0, y1), at(x1, y1), fx), fy);
}

// ---- Text in the HYARLB bitmap font ----

struct Font {
  const Image& atlas;
  KyrEngine::FontMetrics_HYARLB metrics;
  explicit Font(const Image& a) : atlas(a) {}

  float Advance(char ch) const {
    if (ch == ' ') return float(metrics.SpaceWidth());
    return metrics.GetMetrics(static_cast<unsigned char>(ch))->width + 1.0f;
  }
  float Width(const std::string& text, float scale) const {
    float w = 0;
    for (char ch : text) w += Advance(ch);
    return (w - 1.0f) * scale;
  }
  float Height(float scale) const { return float(metrics.CellHeight()) * scale; }

  // Draws the text with its cell's top-left at (x, y), each glyph's coverage
  // (the atlas alpha) blended in colour c.
  void Draw(Image* im, const std::string& text, float x, float y, float scale, Rgba c) const {
    for (char ch : text) {
      if (ch != ' ') {
        const KyrEngine::FontMetricsRect* r = metrics.GetMetrics(static_cast<unsigned char>(ch));
        const float u0 = (r->uv_tlx - 8) / 16.0f, v0 = (r->uv_tly - 8) / 16.0f;
        const float u1 = (r->uv_brx - 8) / 16.0f, v1 = (r->uv_bry - 8) / 16.0f;
        const int w = int(std::ceil((u1 - u0) * scale)), h = int(std::ceil((v1 - v0) * scale));
        for (int j = 0; j < h; ++j)
          for (int i = 0; i < w; ++i) {
            const Rgba s = Sample(atlas, u0 + (i + 0.5f) / scale, v0 + (j + 0.5f) / scale);
            Blend(im, int(x) + i, int(y) + j, c, s.a / 255.0f);
          }
      }
      x += Advance(ch) * scale;
    }
  }
  // Centred on cx, with a dark shadow offset by `shadow` texels.
  void Centred(Image* im, const std::string& text, float cx, float y, float scale, Rgba c, int shadow = 0) const {
    const float x = std::round(cx - Width(text, scale) / 2.0f);
    if (shadow) Draw(im, text, x + shadow, y + shadow, scale, Rgba{0, 0, 0, 170});
    Draw(im, text, x, y, scale, c);
  }
  // The largest scale (at most `most`) at which the text fits `width`.
  float Fit(const std::string& text, float width, float most) const {
    const float w = Width(text, 1.0f);
    return w <= 0 ? most : std::min(most, width / w);
  }
};

// ---- The pictures ----

// A theme colour per track title, so that the cards tell apart: taken from
// the title's letters (the same title always gives the same colour).
Rgba Theme(const std::string& title) {
  static const Rgba kThemes[] = {{36, 120, 170, 255}, {70, 110, 50, 255},  {170, 80, 40, 255},  {30, 120, 80, 255},
                                 {150, 190, 220, 255}, {20, 150, 190, 255}, {40, 70, 140, 255}, {90, 80, 130, 255}};
  uint32_t h = 2166136261u;
  for (char ch : title) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
  return kThemes[h % 8];
}

// The sea scene behind a title card: sky, sun, horizon and waves in the theme.
void SeaScene(Image* im, Rgba theme) {
  const int w = im->width, h = im->height, horizon = h * 11 / 20;
  Gradient(im, 0, horizon, Mix(theme, Rgba{12, 18, 40, 255}, 0.55f), Mix(theme, Rgba{255, 214, 150, 255}, 0.55f));
  Disc(im, w * 0.78f, float(horizon), h * 0.14f, Rgba{255, 236, 180, 230});  // setting on the horizon
  Gradient(im, horizon, h, Mix(theme, Rgba{10, 40, 80, 255}, 0.35f), Mix(theme, Rgba{0, 8, 24, 255}, 0.75f));
  for (int k = 0; k < 6; ++k) {
    const float y = horizon + (h - horizon) * (0.12f + 0.16f * k);
    Wave(im, y, 1.5f + k, 9.0f + 5.0f * k, 0.9f * k, 0.6f + 0.25f * k, Rgba{255, 255, 255, uint8_t(60 + 14 * k)}, 0, w);
  }
}

// A frame of `t` texels round the picture.
void Frame(Image* im, int t, Rgba c) {
  FillRect(im, 0, 0, im->width, t, c);
  FillRect(im, 0, im->height - t, im->width, im->height, c);
  FillRect(im, 0, t, t, im->height - t, c);
  FillRect(im, im->width - t, t, im->width, im->height - t, c);
}

// The plan view fitted into the picture above a name strip of stripH rows.
void PlanView(Image* im, const Plan& plan, int stripH, Rgba theme) {
  Image src = Blank(plan.width, plan.height, Rgba{});
  for (size_t i = 0; i < src.texels.size(); ++i)
    src.texels[i] = {plan.rgba[4 * i], plan.rgba[4 * i + 1], plan.rgba[4 * i + 2], plan.rgba[4 * i + 3]};
  Gradient(im, 0, im->height, Mix(theme, Rgba{0, 0, 0, 255}, 0.6f), Mix(theme, Rgba{0, 0, 0, 255}, 0.85f));
  const int areaH = im->height - stripH;
  const float k = std::min(float(im->width - 8) / plan.width, float(areaH - 8) / plan.height);
  const int dw = int(plan.width * k), dh = int(plan.height * k);
  const int ox = (im->width - dw) / 2, oy = (areaH - dh) / 2;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      // The plan's rows run from the lowest y (south) up: north at the top.
      const Rgba s = Sample(src, (x + 0.5f) / k, plan.height - (y + 0.5f) / k);
      Blend(im, ox + x, oy + y, Rgba{s.r, s.g, s.b, 255}, s.a / 255.0f);
    }
}

void NameStrip(Image* im, const Font& font, const std::string& title, int stripH, Rgba theme) {
  const int y0 = im->height - stripH;
  FillRect(im, 0, y0, im->width, im->height, Mix(theme, Rgba{0, 0, 0, 255}, 0.7f));
  FillRect(im, 0, y0, im->width, y0 + 2, Rgba{255, 208, 32, 255});
  const float scale = font.Fit(title, im->width - 16.0f, (stripH - 6) / font.Height(1.0f));
  font.Centred(im, title, im->width / 2.0f, y0 + 2 + (stripH - 2 - font.Height(scale)) / 2.0f, scale,
               Rgba{255, 255, 255, 255}, 1);
}

// A title card: the sea scene with the title large across it.
void TitleCard(Image* im, const Font& font, const std::string& title, Rgba theme) {
  SeaScene(im, theme);
  if (title.empty()) return;
  const float scale = font.Fit(title, im->width * 0.86f, im->height / 64.0f * 2.2f);
  const float y = im->height * 0.25f - font.Height(scale) / 2.0f;
  font.Centred(im, title, im->width / 2.0f, y, scale, Rgba{255, 255, 255, 255}, std::max(1, int(scale + 0.5f)));
  const float rule = font.Width(title, scale) / 2.0f + 6.0f;
  FillRect(im, int(im->width / 2.0f - rule), int(y + font.Height(scale) + 2), int(im->width / 2.0f + rule),
           int(y + font.Height(scale) + 4), Rgba{255, 208, 32, 255});
}

// The team emblem: a ringed badge in the team's colour with a wave and the
// team's name across a band.
void TeamEmblem(Image* im, const Font& font, const Team& team, const std::string& label) {
  const Rgba c{team.r, team.g, team.b, 255};
  const float lum = 0.3f * team.r + 0.59f * team.g + 0.11f * team.b;
  const Rgba ink = lum > 170.0f ? Rgba{20, 24, 40, 255} : Rgba{255, 255, 255, 255};
  const float cx = kTeamSize / 2.0f, cy = kTeamSize / 2.0f;
  Disc(im, cx, cy, 62.0f, Rgba{10, 16, 34, 255});
  Disc(im, cx, cy, 58.0f, Rgba{255, 208, 32, 255});
  Disc(im, cx, cy, 54.0f, Mix(c, Rgba{0, 0, 0, 255}, 0.35f));
  Disc(im, cx, cy, 50.0f, c);
  // A lighter crest upper left and a darker sea lower right, inside the disc.
  for (int y = 0; y < kTeamSize; ++y)
    for (int x = 0; x < kTeamSize; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      if (d > 49.5f) continue;
      const float s = (x - cx) * 0.5f + (y - cy);
      if (s < -30.0f) Blend(im, x, y, Rgba{255, 255, 255, 50}, 1.0f);
      if (s > 22.0f) Blend(im, x, y, Rgba{0, 0, 0, 60}, 1.0f);
    }
  for (int k = 0; k < 2; ++k)
    Wave(im, 88.0f + 9.0f * k, 3.0f, 6.0f, 1.3f * k, 1.4f, Scale(ink, 1.0f), int(cx - 40 + 6 * k), int(cx + 40 - 6 * k));
  // The name on a band across the middle.
  FillRect(im, 8, 48, kTeamSize - 8, 76, Rgba{10, 16, 34, 200});
  FillRect(im, 8, 48, kTeamSize - 8, 50, Rgba{255, 208, 32, 255});
  FillRect(im, 8, 74, kTeamSize - 8, 76, Rgba{255, 208, 32, 255});
  const float scale = font.Fit(label, kTeamSize - 24.0f, 1.3f);
  font.Centred(im, label, cx, 62.0f - font.Height(scale) / 2.0f, scale, Rgba{255, 255, 255, 255}, 1);
  // Three stars over the band.
  for (int k = -1; k <= 1; ++k) Disc(im, cx + 14.0f * k, 32.0f - (k == 0 ? 3.0f : 0.0f), 3.2f, ink);
}

bool Unquote(const std::string& word, std::string* out) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') return false;
  *out = word.substr(1, word.size() - 2);
  return true;
}

}  // namespace

bool ParseList(const std::string& text, const std::string& file, std::vector<PictureDesc>* list, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string kind, asset, subject;
    if (!(words >> kind)) continue;
    std::string rest;
    std::getline(words >> asset >> subject >> std::ws, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
    PictureDesc d;
    const auto where = [&] { return file + ":" + std::to_string(n) + ": "; };
    if (kind == "team") d.kind = Kind::kTeam;
    else if (kind == "track") d.kind = Kind::kTrack;
    else if (kind == "loading") d.kind = Kind::kLoading;
    else return *error = where() + "unknown picture kind \"" + kind + "\"", false;
    char* end = nullptr;
    const long id = std::strtol(asset.c_str(), &end, 10);
    if (asset.empty() || *end || id < 0 || id > 65535) return *error = where() + "bad asset id \"" + asset + "\"", false;
    if (subject.empty() || !Unquote(rest, &d.title))
      return *error = where() + "expected: " + kind + " <asset> <subject> \"<title>\"", false;
    d.asset = static_cast<int32_t>(id);
    d.subject = subject;
    for (const PictureDesc& o : *list)
      if (o.asset == d.asset) return *error = where() + "asset " + asset + " is listed twice", false;
    list->push_back(d);
  }
  return true;
}

bool ParseTeams(const std::string& text, std::vector<Team>* teams, std::string* error) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kw, name, prefix;
    int r, g, b;
    if (!(words >> kw) || kw != "team") continue;
    if (!(words >> name >> prefix >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
      return *error = "bad team line: " + line, false;
    teams->push_back({name, uint8_t(r), uint8_t(g), uint8_t(b)});
  }
  return true;
}

bool Draw(const PictureDesc& desc, const std::vector<Team>& teams, const std::map<std::string, Plan>& plans,
          const Image& fontAtlas, Image* out, std::string* error) {
  const Font font(fontAtlas);
  const Rgba theme = Theme(desc.title);
  switch (desc.kind) {
    case Kind::kTeam: {
      auto it = std::find_if(teams.begin(), teams.end(), [&](const Team& t) { return t.name == desc.subject; });
      if (it == teams.end()) return *error = "picture " + std::to_string(desc.asset) + ": no team " + desc.subject, false;
      *out = Blank(kTeamSize, kTeamSize, Rgba{});
      TeamEmblem(out, font, *it, desc.title);
      return true;
    }
    case Kind::kTrack:
    case Kind::kLoading: {
      const bool loading = desc.kind == Kind::kLoading;
      *out = loading ? Blank(kLoadingW, kLoadingH, Rgba{0, 0, 0, 255}) : Blank(kTrackW, kTrackH, Rgba{0, 0, 0, 255});
      auto plan = plans.find(desc.subject);
      if (plan != plans.end() && plan->second.width > 0 && plan->second.height > 0) {
        const int strip = loading ? 40 : 22;
        PlanView(out, plan->second, strip, theme);
        NameStrip(out, font, desc.title, strip, theme);
      } else {
        TitleCard(out, font, desc.title, theme);
      }
      Frame(out, loading ? 3 : 2, Rgba{255, 208, 32, 255});
      return true;
    }
  }
  return false;
}

bool MakePictures(const std::string& assetsDir, const std::map<std::string, Plan>& plans,
                  std::map<std::string, std::vector<uint8_t>>* files, std::map<std::string, Image>* images,
                  std::string* error) {
  std::string listText, teamsText;
  const std::string listFile = assetsDir + "/ui/pictures.txt";
  if (!ToolIo::ReadText(listFile, &listText, error) || !ToolIo::ReadText(assetsDir + "/riders/teams.txt", &teamsText, error))
    return false;
  std::vector<PictureDesc> list;
  std::vector<Team> teams;
  if (!ParseList(listText, listFile, &list, error) || !ParseTeams(teamsText, &teams, error)) return false;
  Image atlas;
  std::vector<uint8_t> rgba;
  const std::string atlasFile = assetsDir + "/fonts/HYARLB.png";
  if (!Host::Png::Read(atlasFile, &rgba, &atlas.width, &atlas.height, error)) {
    *error = "the font atlas " + atlasFile + ": " + *error;
    return false;
  }
  atlas.texels.resize(size_t(atlas.width) * size_t(atlas.height));
  for (size_t i = 0; i < atlas.texels.size(); ++i)
    atlas.texels[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
  for (const PictureDesc& d : list) {
    Image im;
    if (!Draw(d, teams, plans, atlas, &im, error)) return false;
    KtiTool::Image k;
    k.width = uint32_t(im.width);
    k.height = uint32_t(im.height);
    for (const Rgba& t : im.texels) k.texels.push_back({t.r, t.g, t.b, t.a});
    KtiTool::KtiWriter writer;
    const KyrEngine::KyrPixelFormat psm = d.kind == Kind::kLoading ? KyrEngine::cTexPSMT8 : KyrEngine::cTexPSMCT32;
    const std::string name = std::to_string(d.asset);
    if (!writer.AddTexture(name, psm, k, KtiTool::TextureOptions{}, error)) {
      *error = "picture " + name + ": " + *error;
      return false;
    }
    (*files)["pictures/" + name + ".kti"] = writer.Build();
    if (images) (*images)["pictures/" + name + ".png"] = std::move(im);
  }
  return true;
}

}  // namespace FePictures
