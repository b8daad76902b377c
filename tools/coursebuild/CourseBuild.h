// The course builder: turns a course description (assets/courses/*.course)
// into the files a course is loaded from, for the command `coursebuild` and
// its tests.
//
// A description (CourseDesc) is read by Parse: one item a line, '#' starting
// a comment, lengths in metres, z up, headings in degrees anticlockwise from
// +x. A course is a closed channel of water winding between shores:
//   name NAME                      the course's name (letters, digits, '_'),
//                                  its folder and the start of its files'
//                                  names
//   level NAME                     the level's name in the configuration
//                                  archive (without: Name + "Level", as
//                                  "LakeLevel" for LAKE)
//   frontend                       the level is the front end's background
//                                  rather than a course: one water (with the
//                                  easy swell) in the level's own archive,
//                                  no race types or difficulties, the front
//                                  end's shots only
//   bounds X0 Y0 X1 Y1             the plan the terrain covers
//   water Z X0 Y0 X1 Y1 PATCH      the water level, the water's extent and
//                                  its patch size
//   bed DEPTH                      channel floor this far under the water
//   bank RISE                      the shore rises over this distance
// These set the values of the centreline points made after them:
//   width W                        the channel's half width
//   shore H                        the shore's height above the water
//   surface Z                      the water level there (without: the
//                                  water's Z); between two points of
//                                  different levels the water slopes (a
//                                  chute), and items stand on the level of
//                                  the nearest centreline point
// and these make the course's items:
//   centre X Y                     the next centreline point (a closed loop)
//   open                           the centreline runs from its first point
//                                  to its last and does not close (a course
//                                  descending from start to finish)
//   wall X0 Y0 X1 Y1 HEIGHT        a solid wall from the water's floor
//   buoy X Y RADIUS
//   ramp X Y HEADING LENGTH WIDTH HEIGHT   rising along HEADING from (X, Y)
//   gate start|finish|turbo X Y HEADING WIDTH   a trigger across the channel
//   prop post|box|tree|palm|canopy X Y SIZE HEIGHT   a solid standing on
//                                  the ground (or on the floor, in the
//                                  water): a post, a house, a dead tree (a
//                                  post of SIZE across with three bare
//                                  limbs, solid as a post), a palm (a trunk
//                                  with seven drooping fronds at its top) or
//                                  a rainforest tree (a trunk under a broad
//                                  crown of three leafy layers); the
//                                  leaves are not solid, the trunk is
//   prop floe X Y SIZE HEIGHT      a solid slab of ice SIZE across floating
//                                  in the water, HEIGHT above it
//   sky R G B                      colours 0..255
//   skylayer FROM R G B HR HG HB   a further sky model (sky models 1, 2, ...
//                                  in order, at most 7): a dome from FROM
//                                  degrees of elevation (-14 to 80; above
//                                  -14 a cap under which the models before
//                                  it show), shading from (HR HG HB) at its
//                                  edge to (R G B) overhead, untextured,
//                                  each a little inside the one before
//   fog R G B INTENSITY DENSITY DISTANCE
//   texture water|shore|bed|sky|objects NAME
//   colour USE R G B               a colour of the course's look (0..255):
//                                  water (its texture's), bed (the channel
//                                  floor and its texture), beach (the
//                                  waterline), shore (the ground just above
//                                  it), hill (10 m and more above it), wall,
//                                  post (posts and trees), ramp, house,
//                                  roof, leaf (palm and rainforest leaves),
//                                  peak (the ground from 30 m above the
//                                  water, fully at 60 m; without it the
//                                  hill's colour goes on up), ice (floes);
//                                  without it the builder's own
//   startgate X Y HEADING WIDTH HEIGHT RISE SECONDS   the animated object
//                                  "StartGate" (group "StartGate"): a barrier
//                                  of WIDTH across HEADING, HEIGHT above the
//                                  water, that rises RISE metres in SECONDS
//                                  once the count-down starts; solid while
//                                  closed (its region rises with it)
//   canal X0 Y0 X1 Y1 WIDTH        open water off the loop: a straight
//                                  channel of half width WIDTH between the
//                                  two points, dug like the loop's; an end
//                                  that meets the loop stands on one of its
//                                  points (one within 0.5 m of a point but
//                                  off it is refused)
//   hill X Y RADIUS HEIGHT [CRATER]   a round hill HEIGHT above the water
//                                  at (X, Y), falling smoothly to its foot
//                                  RADIUS away; with CRATER a bowl of that
//                                  radius at its top, a third of it deep.
//                                  The ground is the higher of the hill's
//                                  and the course's: a hill reaching the
//                                  water fills it, so hills stand clear
//   door X Y HEADING WIDTH HEIGHT RISE SECONDS TX TY TSIZE RETRIGGER
//                                  an animated object "DoorK" (group
//                                  "DoorK", K from 1): a barrier like the
//                                  start gate, solid, that lifts when a
//                                  craft crosses its trigger (object type
//                                  0x700), a TSIZE square on the water round
//                                  (TX, TY); RETRIGGER 1 makes it return and
//                                  wait for the next crossing, 0 lifts it
//                                  once
//   multiplier X Y Z SIZE SECONDS  an animated object "MultiplierK" of the
//                                  group "Multipliers": a cube of SIZE turning
//                                  once every SECONDS, with a trigger of
//                                  object type 0x800 round it
//   zone timed X0 Y0 X1 Y1 SECONDS a timed out-of-bounds region (object type
//                                  0xA00, misc SECONDS) from the floor to
//                                  10 m above the water
//   dock X Y SIZE                  a rescue dock: a trigger of object type
//                                  0x500, a SIZE square round (X, Y) from the
//                                  floor to 10 m above the water, between
//                                  four solid posts under a crossbar
//   victim X Y SIZE [POINTS]       a victim's place: a trigger of object
//                                  type 0x600 like a dock's (misc: POINTS,
//                                  else 0, the game's default), round an
//                                  animated object "VictimK" of the group
//                                  "Victims": a swimmer at a red and yellow
//                                  float, bobbing, that the craft pass
//                                  through
//   mode all|combo|trick|time      the walls, buoys, ramps, gates, props and
//                                  start gates that follow belong to every
//                                  race type (all, the start) or to that race
//                                  type's archive only
//   swell easy|medium|hard AMPLITUDE SPEED   that difficulty's water swell:
//                                  amplitude 0..255, speed 0..7
//   camera SHOT [RATE]             starts a camera path of the shot SHOT
//                                  (FlyThru, StartTaunt01, StartTaunt02,
//                                  FinishTaunt01, FinishTaunt02, MasterShot,
//                                  Generic, Char1Zoom..Char8Zoom), sampled
//                                  RATE times a second (30); a shot made of
//                                  several cameras plays them in turn
//   key T X Y Z LX LY LZ           a key of the last camera: at T seconds
//                                  (the first at 0, then rising) it is at
//                                  (X, Y, Z) looking at (LX, LY, LZ); between
//                                  keys both move in straight lines
//   sprite X Y Z WIDTH HEIGHT HEADING FPS NEAR FAR FLAGS TEXTURE...
//                                  an animated sprite: an upright quad
//                                  centred on (X, Y, Z) facing HEADING,
//                                  showing its 1..20 frame textures FPS
//                                  times a second; it fades in from NEAR / 2
//                                  to NEAR metres away and out from FAR to
//                                  1.25 FAR; FLAGS '-' or letters of r (loop
//                                  from the start), p (loop back and forth),
//                                  f (turn to face the camera about z), s
//                                  (sorted by depth with the scenery)
//   particles NAME                 starts a level particle array, followed
//                                  by its emitter statements (emitter, drag,
//                                  gravity, bounds, position, velocity,
//                                  group: the text form of the particle-array
//                                  writer, tools/commonbuild); after
//                                  "particles", "bounds" is an emitter's
//   sounds ROW                     the course's environment sounds, from the
//                                  game's row ROW (0..7) of level sounds
//   sound global|point|line INDEX MIN MAX X Y Z [X1 Y1 Z1]
//                                  a looping sound of the row's entry INDEX
//                                  heard from MIN (full) to MAX (silent)
//                                  metres: everywhere (global), round
//                                  (X, Y, Z) (point) or along the segment to
//                                  (X1, Y1, Z1) (line)
//   reverb DEPTH X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3 X4 Y4 Z4
//                                  a reverb zone: a listener crossing the
//                                  quadrilateral of these corners sets the
//                                  reverb depth DEPTH (0..32767)
// Parse refuses, as "FILE:LINE: what is wrong", a sound or reverb zone
// before "sounds", a second "sounds", unknown items, wrong counts,
// numbers that are not finite or out of range, items outside the bounds and
// a second name, bounds or water, a key without a camera or out of time
// order, a camera looking straight up or down, a second start gate in one
// race type; in a front-end level items of a race type (after "mode" other
// than all) and race shots (FlyThru and the taunts); at the end, as "FILE: ...", a description without name,
// bounds, water or three centreline points, and as "FILE:LINE: ..." a
// camera with fewer than two keys.
//
// One height field (HeightField, sampled every kSample metres over the
// bounds) gives every output: Build makes
//   - the scene: terrain tiles coloured by height ("<NAME>.KSI");
//   - the terrain grids ("<NAME>.COT"), a cell under every point of the
//     bounds (every drivable point);
//   - the water patches ("<NAME>.H2O"), at the level of the nearest
//     centreline point; with several levels a patch across a cliff where
//     two meet is made as a 4 x 4 of small patches, only those over the
//     channels and their banks kept;
//   - the collision regions ("<NAME>.CRG"): walls, buoys, ramps (meshes),
//     props, and the gates as triggers of object type 0x200 (start), 0x300
//     (finish) and 0x100 (turbo, its amount in misc), then the timed zones (0xA00), the docks
//     (0x500) and the victims (0x600);
//   - the sky, a dome shading from the fog colour to the sky colour
//     ("<NAME>SKY.KMI"); with a sky texture the dome is white and its
//     picture (made from the same colours, with clouds) colours it; then
//     each sky layer's model ("<NAME>SKY1.KMI", "<NAME>SKY2.KMI", ...);
//   - with a shore texture the terrain, with an objects texture the items,
//     start gates, doors and multipliers are textured with a light detail
//     picture that their colours tint (without one, the items and the
//     victims show their own colours, lit, at full brightness);
//   - a model of all the walls, one of the buoys, of the ramps and of the
//     props ("<NAME>WALLS.KMI", ...: those the course has).
//   - the water of each difficulty ("<NAME>E.H2O", "<NAME>M.H2O",
//     "<NAME>D.H2O"), the same patches with that difficulty's swell; a
//     front-end level's one water ("<NAME>.H2O") instead, with the easy
//     swell;
//   - the level particle arrays ("<NAME>_<ARRAY>.PART"), as the world's
//     particle records store them;
//   - the animated sprites ("<NAME>.SPR"), as the world's sprite records
//     store them (the 1604-byte table, then the records);
//   - the camera paths ("<NAME>_<SHOT>_<k>.INL"), linear animations of the
//     camera's world matrix (rows: right, up, backward, position);
//   - the animated objects' list ("<NAME>.AOS", "<NAME><M>.AOS"): a count,
//     12 bytes, then each object's record (HyGobAnimatedObject of the world
//     library) followed by its model, animation, region file and padding to
//     16 bytes;
//   - for each race type M (C combo, T trick, R time) with items of its own
//     a scene of their models ("<NAME><M>.KSI") and their regions
//     ("<NAME><M>.CRG") (none for a front-end level);
//   - with "sounds", the environment-sound file ("<NAME>.ES", written by
//     tools/eswriter), which the disc keeps in RIPTYD/SOUND.
// Archives packs them as the course's archives:
//   "<NAME>.GOB"   nodes "Ksi" (the scene), "TerrainCollision" (the grids)
//                  and "CollisionRegions" (the regions), one element each,
//                  "SkyKmis" with node "Kmis" (the sky, then its
//                  layers: the world's sky models 0, 1, ...), "Kmi" (the
//                  items' models), "Cameras" with a node a shot (its
//                  cameras in order) and "AnimatedObjects" (the list);
//   "<NAME>P.GOB"  node "Config" with node "Fog" (fogRed, fogGreen, fogBlue
//                  as integers, fogIntensity, fogDensity, fogDistance as
//                  floats), node "Ktis" (one texture file holding a
//                  made-up texture for each shore, bed and sky name and
//                  each sprite frame: the sky's picture, a light detail
//                  pattern for the shore, ripples for the bed) and, when the course has any, nodes
//                  "Particles" (an element an array) and "AnimatedSprites"
//                  (the sprites);
//   "<NAME><M>.GOB" for each race type: "Ksi" and "CollisionRegions" when
//                  it has items of its own, "AnimatedObjects" (its list, 16
//                  bytes when empty) and "Ktis" (the objects texture; a file
//                  of no textures without one);
//   "<NAME><D>.GOB" for each difficulty (E easy, M medium, D hard): "Water"
//                  (its water file) and "Ktis" (the water texture; a file of
//                  no textures without one).
// A front-end level has the first two alone, as the front end's load reads
// them: "<NAME>.GOB" holds its water as node "Water" too, and the texture
// file of "<NAME>P.GOB" the water texture too.
// ArchiveKeys gives the configuration archive's keys naming them (gob and
// pgob alone for a front-end level).
// Images start on 64-byte boundaries in the archive.
// DrawPlan makes a plan view from the terrain and region files as written
// (read back and checked as the game checks them), two metres a pixel.
//
// How it fails: every function returns false with one line saying what is
// wrong; nothing throws. The same description always gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commonbuild/ParticleWriter.h"
#include "eswriter/EsWriter.h"

namespace CourseBuild {

constexpr float kSample = 4.0f;      // height field spacing
constexpr float kCell = 16.0f;       // terrain cell (kSample x 4)
constexpr float kMaxExtent = 4096.0f;  // largest side of the bounds
constexpr float kPlanScale = 2.0f;   // metres a plan pixel
constexpr float kLevelsMeet = 10.0f;  // water levels further apart than this meet at a cliff
constexpr float kCanalMeets = 0.5f;   // a canal end nearer a centre point than this must be on it

enum GateKind { kGateTurbo = 0x100, kGateStart = 0x200, kGateFinish = 0x300 };
// What a turbo gate's trigger carries in its misc: the race gives half of it
// to the meter, which takes a tenth of that, so a gate fills a fifth.
constexpr float kTurboGateAmount = 4.0f;
// The other trigger object types the builder writes.
enum TriggerKind { kAnimatedObjectTrigger = 0x700, kMultiplierTrigger = 0x800, kTimedOutOfBounds = 0xA00 };
// The rescue mode's places.
enum RescueKind { kRescueDock = 0x500, kVictim = 0x600 };

// `surface`: the water level there; NaN, the water's Z.
inline constexpr float kWaterLevel = std::numeric_limits<float>::quiet_NaN();
struct CentrePoint { float x, y, width, shore, surface = kWaterLevel; };
// Race types of the items: every one, or one race type's archive only.
enum Mode { kAllModes = 0, kModeCombo = 1, kModeTrick = 2, kModeTime = 3, kNumModes = 4 };
inline constexpr const char* kModeNames[kNumModes] = {"all", "combo", "trick", "time"};
inline constexpr const char* kModeSuffix[kNumModes] = {"", "C", "T", "R"};
inline constexpr const char* kModeKeys[kNumModes] = {"", "gobc", "gobt", "gobr"};
enum Difficulty { kEasy = 0, kMedium = 1, kHard = 2, kNumDifficulties = 3 };
inline constexpr const char* kDifficultyNames[kNumDifficulties] = {"easy", "medium", "hard"};
inline constexpr const char* kDifficultySuffix[kNumDifficulties] = {"E", "M", "D"};
inline constexpr const char* kDifficultyKeys[kNumDifficulties] = {"gobe", "gobm", "gobd"};

struct Wall { float x0, y0, x1, y1, height; int mode = 0; };
struct Buoy { float x, y, radius; int mode = 0; };
struct Ramp { float x, y, heading, length, width, height; int mode = 0; };
struct Gate { int kind; float x, y, heading, width; int mode = 0; };
struct StartGate { float x, y, heading, width, height, rise, seconds; int mode = 0; };
struct Canal { float x0, y0, x1, y1, width, shore, surface = kWaterLevel; };
struct Hill { float x, y, radius, height, crater; };
struct Door { float x, y, heading, width, height, rise, seconds, tx, ty, tsize; bool retrigger; };
struct Multiplier { float x, y, z, size, seconds; };
struct Zone { float x0, y0, x1, y1, seconds; };
struct RescuePlace { int kind; float x, y, size; int points = 0; };  // kind: RescueKind; points: a victim's, 0 = the game's
struct Sprite {
  float x, y, z, width, height, heading;
  int fps;
  float nearDist, farDist;
  uint8_t flags;  // the world's sprite flags
  std::vector<std::string> frames;
};
constexpr int kMaxSprites = 400, kMaxSpriteFrames = 20;
struct Swell { float amplitude = 0.0f; int speed = 0; };
struct CameraKey { float t, x, y, z, lx, ly, lz; };
struct Camera {
  std::string shot;
  float rate = 30.0f;
  int line = 0;  // where the description starts it
  std::vector<CameraKey> keys;
};
constexpr float kMaxCameraSeconds = 120.0f;
// The leaves of a living tree on a post: none, a palm's fronds, a broad
// crown of rainforest leaves.
enum Crown { kCrownNone = 0, kCrownPalm = 1, kCrownCanopy = 2 };
struct Prop {
  bool post;
  float x, y, size, height;
  int mode = 0;
  bool tree = false;
  int crown = kCrownNone;
  bool floe = false;
};
struct Rgb { uint8_t r = 0, g = 0, b = 0; };
// A further sky model: a dome or cap from `from` degrees of elevation,
// shading from `edge` to `top`.
struct SkyLayer { float from; Rgb top, edge; };
constexpr int kMaxSkyLayers = 7;
// The colours of the course's look ("colour").
struct Palette {
  Rgb water{40, 90, 150}, bed{150, 135, 100}, beach{200, 185, 140}, shore{70, 130, 60}, hill{110, 110, 70};
  Rgb wall{175, 170, 160}, post{130, 95, 60}, ramp{190, 140, 90}, house{215, 200, 175}, roof{150, 60, 45};
  Rgb leaf{70, 130, 50};
  Rgb peak;              // the high ground's, when given
  bool hasPeak = false;
  Rgb ice{225, 236, 244};
};

struct CourseDesc {
  std::string name;
  std::string level;
  bool frontEnd = false;  // the front end's background level
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds
  float waterZ = 0;
  float wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0, patch = 0;  // water extent
  float bed = 3.0f, bank = 20.0f;
  std::vector<CentrePoint> centre;
  bool open = false;  // the centreline does not close
  std::vector<Wall> walls;
  std::vector<Buoy> buoys;
  std::vector<Ramp> ramps;
  std::vector<Gate> gates;
  std::vector<Prop> props;
  std::vector<StartGate> startGates;
  std::vector<Canal> canals;            // every race type
  std::vector<Hill> hills;
  std::vector<Door> doors;              // every race type's list
  std::vector<Multiplier> multipliers;  // every race type's list
  std::vector<Zone> zones;              // every race type
  std::vector<RescuePlace> rescuePlaces;  // every race type
  std::vector<Camera> cameras;
  std::vector<Sprite> sprites;
  std::vector<CommonBuild::ParticleArrayDesc> particles;
  Swell swell[kNumDifficulties] = {{0.0f, 0}, {40.0f, 2}, {110.0f, 4}};
  Rgb sky{120, 160, 220};
  std::vector<SkyLayer> skyLayers;  // sky models 1, 2, ...
  Rgb fog{180, 190, 200};
  float fogIntensity = 0.0f, fogDensity = 0.0f, fogDistance = 0.0f;
  std::map<std::string, std::string> textures;  // water, shore, bed, sky, objects
  Palette palette;
  bool hasSounds = false;  // "sounds" given: the course has an environment file
  EsWriter::File sounds;
};

// Reads a description; `file` names it in errors.
bool Parse(const std::string& text, const std::string& file, CourseDesc* desc, std::string* error);

// The ground: samples every kSample metres from (x0, y0), nx x ny of them.
struct HeightField {
  float x0 = 0, y0 = 0;
  int nx = 0, ny = 0;
  std::vector<float> z;  // row by row from the lowest y
  float At(int i, int j) const { return z[size_t(j) * size_t(nx) + size_t(i)]; }
  // Bilinear between the samples; clamped to the field's edge.
  float Height(float x, float y) const;
  std::vector<float> surface;  // the water level at each sample, as z
  // The water level at (x, y) between the samples; where two levels meet
  // (samples round it more than kLevelsMeet apart), the lower one's.
  float PlanSurface(float x, float y) const;
};

// The water level at (x, y): that of the nearest point of the centreline
// (and the canals), along a sloping segment in proportion.
float SurfaceAt(const CourseDesc& desc, float x, float y);

// The ground of the course: the channel floor within the centreline's width,
// rising smoothly over the bank to the shore height.
HeightField MakeHeightField(const CourseDesc& desc);

// One output file: its name and bytes.
struct Output {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Makes the files listed above, in that order.
bool Build(const CourseDesc& desc, std::vector<Output>* outputs, std::string* error);

// The archives from Build's outputs (found by name): "<NAME>.GOB",
// "<NAME>P.GOB", the race types' and the difficulties' archives (the first
// two alone for a front-end level).
bool Archives(const CourseDesc& desc, const std::vector<Output>& files, std::vector<Output>* archives,
              std::string* error);

// The configuration archive's keys of the course's level node, each with the
// archive it names (without ".GOB"): gob, pgob, gobc, gobt, gobr, gobe, gobm,
// gobd (gob and pgob for a front-end level).
std::vector<std::pair<std::string, std::string>> ArchiveKeys(const CourseDesc& desc);

// The plan view (RGBA, width x height) from a terrain image and a region
// image as written, with the water level `waterZ`. Refuses images the game
// would refuse, naming them.
bool DrawPlan(const std::vector<uint8_t>& terrain, const std::vector<uint8_t>& regions, float waterZ,
              std::vector<uint8_t>* rgba, int* width, int* height, std::string* error);
// The same with the water level given at each point of the plan.
bool DrawPlan(const std::vector<uint8_t>& terrain, const std::vector<uint8_t>& regions,
              const std::function<float(float, float)>& surface, std::vector<uint8_t>* rgba, int* width, int* height,
              std::string* error);

// The plan view of a course from what Build made of it (its terrain and
// region files among `built`). False with `error` empty when the build holds
// no terrain or regions (the front end's scene), with `error` set when the
// plan cannot be drawn.
bool DrawBuiltPlan(const CourseDesc& desc, const std::vector<Output>& built, std::vector<uint8_t>* rgba, int* width,
                   int* height, std::string* error);

}  // namespace CourseBuild
