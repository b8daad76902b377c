// fontgen: renders the glyphs of a font file with FreeType into a bitmap-font
// atlas (a PNG) and writes the font's metric table as C++ source.
//
// The atlas and the table follow the engine's bitmap-font conventions: each
// character of the range has a cell of (advance + 1) x (cell height + 1)
// texels, in rows, in character order, from the top-left corner; a glyph's
// texture rectangle runs from the centre of its cell's first texel to the
// centre of the texel after the cell, in 1/16 texels, so the first cell
// starts at (8, 8). The glyph is drawn white, its coverage in alpha, with its
// baseline (cell height - descent) texels below the top of the cell.
//
// The texel after a cell, to the right and below, is a transparent gutter:
// one empty column between neighbouring cells and one empty row between rows
// of cells. Drawn with bilinear filtering, a glyph's last column and row of
// pixels sample up to the centre of that texel; were it the neighbour's
// first texel, the neighbour's edge would show as stray marks beside the
// glyph.
//
// Character codes above 127 are read as Windows-1252; a code the font has no
// glyph for (or one that encoding leaves undefined) gets the font's
// missing-glyph shape.
//
// The generated source holds, for a font NAME:
//   class FontMetrics_NAME : public KyrEngine::ZFontMetrics   (all overrides)
//   extern const KyrEngine::FontMetricsRect NAMEMetrics[count]
//   KyrEngine::ZFontMetrics* GetMetrics_NAME(KyrCore::ZAllocator*)
// GetMetrics(c) answers the record of c for codes first+... up to last and
// the record of the last code for every other code.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "usage: fontgen --font FILE --pixels N --first C --last C --cell-height H --descent D\n"
    "               --space-width S --name NAME --texture-name T --kti-file F\n"
    "               --png OUT.png --header OUT.h --source OUT.cpp\n"
    "               [--atlas-width W] [--namespace NS] [--include PATH]\n"
    "\n"
    "Renders characters C (first) to C (last) of FILE at N pixels per em into a\n"
    "W-texel-wide atlas (default 256; the height is the next power of two that\n"
    "holds the rows, at most 1024) and writes the metric class FontMetrics_NAME,\n"
    "its table NAMEMetrics and its factory GetMetrics_NAME (in namespace NS when\n"
    "given). --include is the path by which the source includes the header\n"
    "(default: the header's file name). The glyph cells are H + 1 texels high;\n"
    "D texels of the cell lie below the baseline; an empty texel follows every\n"
    "cell across and down. The folders of the outputs must exist.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  the font cannot be read or rendered, or an output cannot be\n"
    "     written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

struct Args {
  std::string font, name, textureName, ktiFile, png, header, source, ns, include;
  int pixels = 0, first = -1, last = -1, cellHeight = 0, descent = -1, spaceWidth = -1, atlasWidth = 256;
};

bool ParseInt(const char* s, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < 0 || v > 100000) return false;
  *out = static_cast<int>(v);
  return true;
}

bool Parse(int argc, char** argv, Args* a, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) {
      *error = "missing value of " + opt;
      return false;
    }
    const char* v = argv[++i];
    bool ok = true;
    if (opt == "--font") a->font = v;
    else if (opt == "--name") a->name = v;
    else if (opt == "--texture-name") a->textureName = v;
    else if (opt == "--kti-file") a->ktiFile = v;
    else if (opt == "--png") a->png = v;
    else if (opt == "--header") a->header = v;
    else if (opt == "--source") a->source = v;
    else if (opt == "--namespace") a->ns = v;
    else if (opt == "--include") a->include = v;
    else if (opt == "--pixels") ok = ParseInt(v, &a->pixels);
    else if (opt == "--first") ok = ParseInt(v, &a->first);
    else if (opt == "--last") ok = ParseInt(v, &a->last);
    else if (opt == "--cell-height") ok = ParseInt(v, &a->cellHeight);
    else if (opt == "--descent") ok = ParseInt(v, &a->descent);
    else if (opt == "--space-width") ok = ParseInt(v, &a->spaceWidth);
    else if (opt == "--atlas-width") ok = ParseInt(v, &a->atlasWidth);
    else {
      *error = "unknown option " + opt;
      return false;
    }
    if (!ok) {
      *error = "bad value of " + opt + ": " + v;
      return false;
    }
  }
  if (a->font.empty() || a->name.empty() || a->textureName.empty() || a->ktiFile.empty() || a->png.empty() ||
      a->header.empty() || a->source.empty() || a->pixels <= 0 || a->first < 0 || a->last < 0 ||
      a->cellHeight <= 0 || a->descent < 0 || a->spaceWidth < 0) {
    *error = "every option but --atlas-width, --namespace and --include is required";
    return false;
  }
  if (a->first <= 32 || a->last < a->first || a->last > 255) {
    *error = "the range must lie within 33 to 255";
    return false;
  }
  if (a->descent >= a->cellHeight) {
    *error = "the descent must be less than the cell height";
    return false;
  }
  if (a->atlasWidth < 8 || a->atlasWidth > 1024 || (a->atlasWidth & (a->atlasWidth - 1))) {
    *error = "the atlas width must be a power of two from 8 to 1024";
    return false;
  }
  if (a->textureName.size() > 63) {
    *error = "the texture name has room for 63 characters";
    return false;
  }
  if (a->include.empty()) {
    const size_t slash = a->header.find_last_of('/');
    a->include = slash == std::string::npos ? a->header : a->header.substr(slash + 1);
  }
  return true;
}

// Windows-1252 for 0x80-0x9F (0 where the code page leaves a code undefined);
// every other byte is its own code point.
uint32_t CodePoint(int code) {
  static const uint16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (code >= 0x80 && code < 0xA0) return k80[code - 0x80];
  if (code == 0x7F) return 0;
  return static_cast<uint32_t>(code);
}

struct Glyph {
  int code;
  int width;   // advance in texels
  int x, y;    // cell's top-left texel
};

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    *error = "PNG encoding failed for " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * w * 4]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

std::string Header(const Args& a, int count, const std::string& fontFile) {
  std::ostringstream s;
  const std::string cls = "FontMetrics_" + a.name;
  s << "// Metrics of the bitmap font \"" << a.textureName << "\" (" << count << " characters, " << a.first << "-"
    << a.last << ").\n"
    << "// Generated by tools/fontgen from " << fontFile << " at " << a.pixels << " pixels; do not edit.\n"
    << "#pragma once\n\n"
    << "#include \"common/KyrCore/ZAllocator.h\"\n"
    << "#include \"common/KyrEngine/ZFontMetrics.h\"\n\n";
  if (!a.ns.empty()) s << "namespace " << a.ns << " {\n\n";
  s << "extern const KyrEngine::FontMetricsRect " << a.name << "Metrics[" << count << "];\n\n"
    << "class " << cls << " : public KyrEngine::ZFontMetrics {\n"
    << " public:\n"
    << "  unsigned CellHeight() const override { return " << a.cellHeight << "; }\n"
    << "  unsigned NumChars() const override { return " << count << "; }\n"
    << "  unsigned FirstChar() const override { return " << a.first << "; }\n"
    << "  unsigned SpaceWidth() const override { return " << a.spaceWidth << "; }\n"
    << "  unsigned Descent() const override { return " << a.descent << "; }\n"
    << "  const char* TextureName() const override { return \"" << a.textureName << "\"; }\n"
    << "  const char* KtiFileName() const override { return \"" << a.ktiFile << "\"; }\n"
    << "  // Codes outside " << a.first << "-" << a.last << " answer as " << a.last << ".\n"
    << "  const KyrEngine::FontMetricsRect* GetMetrics(unsigned c) const override {\n"
    << "    if (c < " << a.first << "u || c > " << a.last << "u) c = " << a.last << ";\n"
    << "    return &" << a.name << "Metrics[c - " << a.first << "];\n"
    << "  }\n"
    << "};\n\n"
    << "// A new metrics object from the allocator (null when it has no room).\n"
    << "KyrEngine::ZFontMetrics* GetMetrics_" << a.name << "(KyrCore::ZAllocator* allocator);\n";
  if (!a.ns.empty()) s << "\n}  // namespace " << a.ns << "\n";
  return s.str();
}

std::string Source(const Args& a, const std::vector<Glyph>& glyphs, const std::string& fontFile) {
  std::ostringstream s;
  s << "// Generated by tools/fontgen from " << fontFile << " at " << a.pixels << " pixels; do not edit.\n"
    << "#include \"" << a.include << "\"\n\n"
    << "#include <new>\n\n";
  if (!a.ns.empty()) s << "namespace " << a.ns << " {\n\n";
  s << "// width, then the texture rectangle in 1/16 texels (top-left, bottom-right).\n"
    << "const KyrEngine::FontMetricsRect " << a.name << "Metrics[" << glyphs.size() << "] = {\n";
  for (const Glyph& g : glyphs) {
    const int tlx = g.x * 16 + 8, tly = g.y * 16 + 8;
    const int brx = (g.x + g.width + 1) * 16 + 8, bry = (g.y + a.cellHeight + 1) * 16 + 8;
    s << "    {" << g.width << ".0f, " << tlx << ", " << tly << ", " << brx << ", " << bry << "},  // " << g.code;
    if (g.code < 127) s << " '" << (g.code == '\\' ? std::string("\\\\") : std::string(1, char(g.code))) << "'";
    s << "\n";
  }
  s << "};\n\n"
    << "KyrEngine::ZFontMetrics* GetMetrics_" << a.name << "(KyrCore::ZAllocator* allocator) {\n"
    << "  void* mem = allocator ? allocator->zmallocAligned(sizeof(FontMetrics_" << a.name << "), 4) : nullptr;\n"
    << "  return mem ? new (mem) FontMetrics_" << a.name << "() : nullptr;\n"
    << "}\n";
  if (!a.ns.empty()) s << "\n}  // namespace " << a.ns << "\n";
  return s.str();
}

}  // namespace

// Exit statuses, as every tool in tools/ uses them.
constexpr int kBadInput = 1, kBadUsage = 2;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  Args a;
  std::string error;
  if (!Parse(argc, argv, &a, &error)) {
    std::fprintf(stderr, "fontgen: %s (fontgen --help for usage)\n", error.c_str());
    return kBadUsage;
  }
  // FreeType's library and face, released on every way out.
  struct FreeType {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~FreeType() {
      if (face) FT_Done_Face(face);
      if (lib) FT_Done_FreeType(lib);
    }
  } freetype;
  FT_Library& ft = freetype.lib;
  FT_Face& face = freetype.face;
  if (FT_Init_FreeType(&ft) != 0) {
    std::fprintf(stderr, "fontgen: FreeType does not start\n");
    return kBadInput;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(a.font, ec)) {
    std::fprintf(stderr, "fontgen: cannot read the font %s: is a directory\n", a.font.c_str());
    return kBadInput;
  }
  if (FT_New_Face(ft, a.font.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "fontgen: cannot open the font %s (missing, unreadable or not a font)\n", a.font.c_str());
    return kBadInput;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(a.pixels)) != 0) {
    std::fprintf(stderr, "fontgen: the font has no size of %d pixels\n", a.pixels);
    return kBadInput;
  }

  // Lay the cells out and render them.
  const int count = a.last - a.first + 1;
  const int cellH = a.cellHeight + 1;
  const int kGutter = 1;  // empty texels after each cell, across and down
  const int baseline = a.cellHeight - a.descent;
  std::vector<Glyph> glyphs;
  struct Bitmap {
    int left, top, w, h;
    std::vector<uint8_t> alpha;
  };
  std::vector<Bitmap> bitmaps;
  int x = 0, y = 0;
  for (int code = a.first; code <= a.last; ++code) {
    const uint32_t cp = CodePoint(code);
    const FT_UInt index = cp ? FT_Get_Char_Index(face, cp) : 0;  // 0: the missing-glyph shape
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
      std::fprintf(stderr, "fontgen: glyph of code %d does not render\n", code);
      return kBadInput;
    }
    const FT_GlyphSlot slot = face->glyph;
    Bitmap b{slot->bitmap_left, slot->bitmap_top, static_cast<int>(slot->bitmap.width),
             static_cast<int>(slot->bitmap.rows), {}};
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
      std::fprintf(stderr, "fontgen: glyph of code %d is not a grey bitmap\n", code);
      return kBadInput;
    }
    b.alpha.resize(static_cast<size_t>(b.w) * b.h);
    for (int r = 0; r < b.h; ++r)
      std::memcpy(&b.alpha[static_cast<size_t>(r) * b.w], slot->bitmap.buffer + r * slot->bitmap.pitch,
                  static_cast<size_t>(b.w));
    int width = static_cast<int>((slot->advance.x + 32) >> 6);
    width = std::max(width, 1);
    if (x + width + 1 + kGutter > a.atlasWidth) {
      x = 0;
      y += cellH + kGutter;
    }
    if (width + 1 + kGutter > a.atlasWidth) {
      std::fprintf(stderr, "fontgen: code %d is wider than the atlas\n", code);
      return kBadInput;
    }
    glyphs.push_back({code, width, x, y});
    bitmaps.push_back(std::move(b));
    x += width + 1 + kGutter;
  }
  int atlasH = 8;
  while (atlasH < y + cellH + kGutter) atlasH *= 2;
  if (atlasH > 1024) {
    std::fprintf(stderr, "fontgen: the glyphs need %d rows of texels; an atlas holds at most 1024\n",
                 y + cellH + kGutter);
    return kBadInput;
  }

  std::vector<uint8_t> rgba(static_cast<size_t>(a.atlasWidth) * atlasH * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  int clipped = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    const Bitmap& b = bitmaps[i];
    // A glyph that starts left of its pen (negative bearing) is moved right
    // into its cell; whatever still falls outside the cell is cut.
    const int ox = g.x + std::max(b.left, 0);
    const int oy = g.y + baseline - b.top;
    bool cut = false;
    for (int r = 0; r < b.h; ++r)
      for (int c = 0; c < b.w; ++c) {
        const uint8_t v = b.alpha[static_cast<size_t>(r) * b.w + c];
        if (!v) continue;
        const int px = ox + c, py = oy + r;
        if (px < g.x || px > g.x + g.width || py < g.y || py >= g.y + cellH) {
          cut = true;
          continue;
        }
        rgba[(static_cast<size_t>(py) * a.atlasWidth + px) * 4 + 3] = v;
      }
    if (cut) ++clipped;
  }
  if (clipped) std::fprintf(stderr, "fontgen: note: %d glyphs reach outside their cells and were cut\n", clipped);

  std::string fontFile = a.font;
  const size_t slash = fontFile.find_last_of('/');
  if (slash != std::string::npos) fontFile = fontFile.substr(slash + 1);
  if (!WritePng(a.png, rgba, a.atlasWidth, atlasH, &error) || !WriteText(a.header, Header(a, count, fontFile), &error) ||
      !WriteText(a.source, Source(a, glyphs, fontFile), &error)) {
    std::fprintf(stderr, "fontgen: %s\n", error.c_str());
    return kBadInput;
  }
  int minW = 1 << 30, maxW = 0;
  for (const Glyph& g : glyphs) {
    minW = std::min(minW, g.width);
    maxW = std::max(maxW, g.width);
  }
  std::printf("fontgen: %d glyphs, widths %d to %d, atlas %d x %d\n", count, minW, maxW, a.atlasWidth, atlasH);
  return 0;
}
