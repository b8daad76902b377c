// The UI source compiler: a readable text description of an asset database
// (string tables, colour tables, fonts, formatted texts, string lists,
// paths, textures, blobs and view-definition tables) compiled into the .adb
// the UI framework reads.
//
// The source is line based; '#' starts a comment; values are numbers,
// comma-separated number lists ("0,0,64,255") or double-quoted strings
// (escapes \" \\ \n). Blocks end with "end".
//
//   database <id>
//   strings <asset> ... <string id> "text" ... end      ids 0..n-1, gaps are ""
//   colors <asset> ... <colour id> r g b a ... end
//   font <asset> firstChar=33 spaceWidth=6 spaceAfter=1 monoWidth=0 dropWidth=0 baseLineSpace=-2
//   formatted <asset> ... run font=<id> color=<id> text=<string> ... end
//   stringlist <asset> <string> <string> ...
//   path <asset> ... x y z ... end
//   texture <asset> png="file.png" format=ct32|ct16|t8|t4 [type=bkgnd] [palette=<asset>]
//   texture <asset> kti="file.kti" type=4bit|8bit|16bit|bkgnd depth=<bits> width=<n> height=<n>
//   texture <asset> type=... depth=... width=... height=...  (no image: drawn as nothing)
//   picture <asset> png="file.png" [format=ct32|ct16|t8|t4] | picture <asset> kti="file.kti"
//     a texture file of one texture behind a texture asset's 48-byte head
//     (marker -1, depth, width, height, palette -1), stored as a blob: the
//     screens relocate and upload it themselves on first use
//   blob <asset> file="name" | blob <asset> bytes=1,2,3 | blob <asset> generate=cardicon
//   metafile <asset> w=<design width> h=<design height> [version=1]
//     <record> [mask=<execute mask, 1>] key=value ...
//   end
//   viewdefs <asset> [table=<id>]
//     def <id>
//       <view type> key=value ...
//       app <type> size=<bytes> key=value ... u8@24=1 s32@28=-5 ...
//     end
//   end
//
// A <string> is a string id or a quoted text found in the database's string
// table. View types are named as in the framework (flat, gradient, texture,
// textmenuitem, ...) or given as type=<n>. Every view takes the head keys
// id, w, h, x, y (start and target alike), startX, startY, targetX, targetY,
// accelX, accelY, enabled (1), selected (0), visible (1), and the fields of
// its attribute record by their names (colour fields as "r,g,b,a").
//
// Metafile records (Begin and End are added) are named line, gradline, tri,
// gradtri, rect, gradrect, texrect, gradtexrect, text, formtext, moveto,
// settransmode, setspaceafter, setfont, settextcolor, quad, gradquad,
// gradcyclequad, nop, metatext, settextscale, texquad and kmi; their keys are
// the record's field names (hsd, vsd, hld, vld, x0, y0, .., r, g, b,
// translucent or color=r,g,b,a, r0 .. a3, textureID, clutID, textID, ...).
// An id field may be -1 to -4, naming parameter 0 to 3 of the metafile view.
//
// The compiler refuses what the framework would refuse: types 24 and 30 to
// 99, string ids beyond the table, asset ids that are not in the database or
// not of the kind the field names, and more than 64 graphics assets
// referenced by one definition.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Uic {

struct Result {
  bool ok = false;
  std::vector<uint8_t> adb;
  std::string error;  // "<source>:<line>: <what>" when not ok
};

// Files made in memory (name as the source gives it -> bytes): a name found
// here is taken from it instead of the disk (texture files given by kti=
// and files given by file=).
using Files = std::map<std::string, std::vector<uint8_t>>;

// Compiles source text; files it names are read relative to baseDir.
Result Compile(const std::string& source, const std::string& sourceName, const std::string& baseDir,
               const Files* files = nullptr);
// Reads and compiles a source file.
Result CompileFile(const std::string& path, const Files* files = nullptr);

}  // namespace Uic
