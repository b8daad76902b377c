// The common-archive builder: turns the readable sources of assets/common
// and assets/craft into the archives every race loads besides its course,
// for the command `commonbuild`, the disc maker and the tests.
//
// Sources, one statement a line, '#' a comment, numbers in decimal:
//   assets/common/spray.txt      spray KEY VALUE     the craft spray's tuning:
//                                every one of the 31 keys (SprayKeys) once
//   assets/common/particles.txt  the particle statements of ParticleWriter.h:
//                                arrays "jet", "side" and "turbo", one
//                                emitter each (the craft's jet, side spray
//                                and turbo spray)
//   assets/common/look.txt       texture NAME dot|mist|flare SIZE R G B
//                                    a particle texture, drawn here (SIZE a
//                                    power of two, 8 to 64); "circlefaded06",
//                                    the soft round dot, must be one
//                                foam FRAMES SIZE R G B   the water's foam
//                                    animation, FRAMES frames of SIZE texels
//                                meter WIDTH HEIGHT GAP   the turbo meter's
//                                    proportions: segment width, cage
//                                    height and clearance
//                                meter-colour low|high|mega|frame R G B
//   assets/craft/roster.txt      craft KEY FOLDER PREFIX LENGTH BEAM DEPTH
//                                      HR HG HB TR TG TB
//                                    a craft key (the game's craft names),
//                                    its team folder and file prefix, its
//                                    hull in metres, hull and trim colours
//                                decal KEY V HR HG HB TR TG TB
//                                    a further decal (V 2 to 4, or 0: the
//                                    look of a craft not unlocked yet) of a craft
//                                    named before: its presentation archive
//                                    "TEAMS/<folder>/<prefix>CR0<V>PR.GOB"
// Build makes:
//   "COMMON.GOB"   node "Water" with node "WaterFoam" (the foam frames, one
//                  swizzled set each, every frame's texture "foam<k>");
//                  node "Kmis" with node "TurboMeter" (12 lit models
//                  standing on the x-y plane round the z axis: 0-9 the
//                  segments from empty to full, 10 a mega segment, 11 the
//                  frame cage); node "HyCraftTweaks" with
//                  element "Tweaks" (the craft tweaks table, TweaksTable)
//   "COMMONP.GOB"  node "CraftSprayConfig" (the 31 floats); node
//                  "JetSprayParticles" (elements "jet", "side", "turbo":
//                  particle arrays of one emitter each); node "Ktis" (one
//                  texture file holding the particle textures)
//   "TEAMS/<FOLDER>/<PREFIX>CR01IN.GOB" for every craft: node "Models" and
//                  node "Swiz" with elements "hiRes" and "loRes" (the craft
//                  model and its swizzled texture set "<PREFIX>Cr01"), node
//                  "Hcp" with element "hcp1" (the contact hull)
//   "TEAMS/<FOLDER>/<PREFIX>CR01PR.GOB" for every craft, the front end's
//                  presentation craft: the same with element "hiRes" alone
// (The disc's names are upper case but for the team folder and prefix, as
// the riders' archives are; the disc finds them whatever their case.)
// Images start on 64-byte boundaries (swizzled sets, tables and particle
// arrays on 16-byte ones).
//
// How it fails: every function returns false with one line saying what is
// wrong ("FILE:LINE: ..." for a statement); nothing throws. The same sources
// always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commonbuild/ParticleWriter.h"
#include "kmic/KmiCompiler.h"

namespace CommonBuild {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// The 31 keys of the craft spray node, in the order the node holds them.
extern const char* const kSprayKeys[31];

struct TextureDesc {
  enum Kind { kDot, kMist, kFlare };
  std::string name;
  Kind kind = kDot;
  int size = 32;
  Rgb colour{255, 255, 255};
};

// A further decal of a craft, shown in the front end only.
struct DecalDesc {
  int variation = 2;  // 2..4 (1 is the craft's own colours)
  Rgb hull, trim;
};

struct CraftDesc {
  std::string key, folder, prefix;
  float length = 3.0f, beam = 1.1f, depth = 0.6f;
  Rgb hull, trim;
  std::vector<DecalDesc> decals;
};

struct CommonDesc {
  float spray[31] = {};
  bool sprayGiven[31] = {};
  std::vector<ParticleArrayDesc> particles;  // jet, side, turbo
  std::vector<TextureDesc> textures;
  int foamFrames = 8, foamSize = 64;
  Rgb foamColour{235, 242, 245};
  float meterWidth = 8.0f, meterHeight = 24.0f, meterGap = 2.0f;
  Rgb meterLow{40, 120, 255}, meterHigh{255, 60, 40}, meterMega{255, 230, 60}, meterFrame{240, 240, 240};
  std::vector<CraftDesc> craft;
};

// One source: its name for errors and its text.
using Source = std::pair<std::string, std::string>;
// Reads the four sources below folder `common` and the roster below `craft`.
bool ReadSources(const std::string& commonFolder, const std::string& craftFolder, std::vector<Source>* sources,
                 std::string* error);
// Parses the sources (any statement in any of them); at the end every spray
// key, the three craft particle arrays, the soft dot texture and at least
// one craft are required.
bool Parse(const std::vector<Source>& sources, CommonDesc* desc, std::string* error);

// The craft tweaks table as stored, from the race library's tweak rows: a
// pointer slot (0) and the table's offset (8); the table's 24-byte header
// (row size 84, row count, total size; its rows pointer 0); the rows (the
// name's offset from the file start, then the 20 values); the names.
std::vector<uint8_t> TweaksTable();

// The watercraft in its colours along +x (body space, z up, the deck 0.3
// above the origin): hull, deck, seat, steering column and handlebars; the
// high-resolution one adds a cowl, side stripes and a rubbing strake.
Kmic::Mesh CraftMesh(const CraftDesc& craft, bool hiRes);

struct Output {
  std::string name;  // '/' separated below the gob folder
  std::vector<uint8_t> bytes;
};
bool Build(const CommonDesc& desc, std::vector<Output>* outputs, std::string* error);

}  // namespace CommonBuild
