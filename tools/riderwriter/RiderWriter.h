// The rider writer: turns the readable rider sources (assets/riders) into
// the rider animation databases (".AS", game/race/RiderAnimDB.h) and the
// skinned rider models in each team's colours, for the sample disc, the
// race tests and the demos.
//
// The sources are five texts, one statement a line, '#' starting a comment,
// numbers in decimal:
//   skeleton.txt  bone NAME PARENT X Y Z       pivot in model space (metres),
//                                               PARENT a bone named before or
//                                               '-' for bone 0 (the hips);
//                 marker BONE X Y Z            the clip marker rides on BONE
//                                               at that bind-pose point.
//                 The rider stands in model space with z up and faces +y;
//                 on the craft it is turned -90 degrees about z, so +y
//                 becomes the craft's forward axis.
//   body.txt      colour NAME R G B            a named colour (0..255)
//                 box BONE COLOUR X0 Y0 Z0 X1 Y1 Z1
//                 limb BONE COLOUR R X0 Y0 Z0 X1 Y1 Z1   a round part of
//                                               radius R from one point to
//                                               the other; COLOUR a named
//                                               colour, "team" (the team's
//                                               colour: the helmet) or
//                                               "vest" (the team's colour,
//                                               or a further wetsuit's);
//                 every part follows its bone alone.
//   teams.txt     team NAME PREFIX R G B       a team archive folder (Usa),
//                                               its file prefix (Us) and the
//                                               team's colour;
//                 outfit NAME V R G B          a further wetsuit (V 2 to 4)
//                                               of a team named before, for
//                                               its presentation archive
//                                               <prefix>Ch0<V>Pr: its
//                                               colour for the "vest" parts
//                                               (the helmet keeps the team's,
//                                               so no two riders look alike).
//   poses.txt     pose NAME [from BASE | mirror BASE]   a key pose, a copy of
//                                               BASE or of BASE with left and
//                                               right exchanged ("l_" and
//                                               "r_" bones, y and z angles
//                                               and root x negated); then
//                 root X Y Z                   where the hips pivot lies
//                 shift X Y Z                  moves it by that much
//                 plus POSE                    adds POSE's angles, and its
//                                               root's distance from the
//                                               bind pose's, to this pose
//                 BONE RX RY RZ                the bone's turn relative to
//                                               its parent in degrees, about
//                                               x first, then y, then z.
//   clips.txt     clip NAME [pack16]           a clip (8-bit packing unless
//                                               pack16); then
//                 key SECONDS POSE             timed poses, from 0 upward;
//                                               frames are taken at 30 Hz up
//                                               to the last key, each bone
//                                               turned by spherical
//                                               interpolation between the
//                                               keys around it.
//   records.txt   database NAME                the records that follow go to
//                                               NAME.AS; then one line a
//                                               record of key=value fields
//                                               (see docs/RACE.md):
//                 plain NAME clip=C speed=S type=T in=I out=O [rider=R] [key=CHORD]
//                 trick NAME clip=C speed=S chord=CHORD start=F entry=F points=F
//                       loop=F-F altafter=SEC alt=F-F exit=F normal=F land=F
//                       loopspeed=PCT blend=N exitoffset=N play=loop|once|hold
//                       apex=P tweak=P [early=PCT] [rider=R]
//                       [fall1=TYPE:F-F|TYPE:F-end] [fall2=...] [fall3=...]
//                 fall NAME clip=C speed=S type=T angles=A-A hit=M-M|M-any
//                       in=N out=N fly=F-F [reset=SEC]
//                 pres NAME clip=C speed=S rider=R type=T sound=F voice=V
//                       phrasetype=P phrase=P
//                 Names use '_' for a space; chords are L1, R1, L2, R2,
//                 Square joined by '+'; frames count from 1; uniqueId is
//                 the record's position in its section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "common/Math/La.h"
#include "common/Math/Quaternion.h"
#include "game/race/RiderAnimDB.h"
#include "kmic/KmiCompiler.h"

namespace RiderWriter {

struct BoneDesc {
  std::string name;
  int parent = -1;
  KyrMath::Vector3 pivot{0.0f, 0.0f, 0.0f};
};

struct PartDesc {
  int bone = 0;
  bool round = false;  // a limb (cylinder) rather than a box
  std::string colour;  // a named colour or "team"
  float radius = 0.0f;
  KyrMath::Vector3 a{0.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 0.0f};  // box corners or limb ends
};

struct NamedColour {
  std::string name;
  Kmic::Color colour;
};

// A further wetsuit of a team, worn in the front end only.
struct OutfitDesc {
  int variation = 2;  // 2..4 (1 is the team's own colour)
  Kmic::Color colour;
};

struct TeamDesc {
  std::string name;    // archive folder, "Usa"
  std::string prefix;  // file prefix, "Us"
  Kmic::Color colour;
  Kmic::Color vest;    // the "vest" parts' colour: the team's, or an outfit's
  std::vector<OutfitDesc> outfits;
};

struct PoseDesc {
  std::string name;
  KyrMath::Vector3 root{0.0f, 0.0f, 0.0f};
  std::vector<KyrMath::Vector3> degrees;  // per bone: about x, y, z
};

struct ClipKey {
  float seconds = 0.0f;
  int pose = 0;
};

struct ClipDesc {
  std::string name;
  bool pack16 = false;
  std::vector<ClipKey> keys;
  int Frames() const;  // frames at 30 Hz up to the last key
};

// Records as stored, pointer words 0; the clip by index into Content::clips.
struct PlainDesc {
  HyAni rec{};
  std::string name;
  int clip = 0;
};
struct TrickDesc {
  HyTrickAni rec{};
  std::string name, chord;
  int clip = 0;
};
struct FallDesc {
  HyFallAni rec{};
  std::string name;
  int clip = 0;
};
struct PresDesc {
  HyPresentationAni rec{};
  std::string name;
  int clip = 0;
};

struct DatabaseDesc {
  std::string name;  // file name without ".AS"
  std::vector<PlainDesc> plain;
  std::vector<TrickDesc> tricks;
  std::vector<FallDesc> falls;
  std::vector<PresDesc> pres;
};

struct Content {
  std::vector<BoneDesc> bones;
  int markerBone = 0;
  KyrMath::Vector3 markerPoint{0.0f, 0.0f, 0.0f};
  std::vector<NamedColour> colours;
  std::vector<PartDesc> parts;
  std::vector<TeamDesc> teams;
  std::vector<PoseDesc> poses;
  std::vector<ClipDesc> clips;
  std::vector<DatabaseDesc> databases;

  int BoneIndex(const std::string& name) const;  // -1 when unknown
  const DatabaseDesc* Database(const std::string& name) const;
};

// The five source texts.
struct Sources {
  std::string skeleton, body, teams, poses, clips, records;
};

// Reads folder/skeleton.txt ... folder/records.txt. False with the reason.
bool ReadSources(const std::string& folder, Sources* sources, std::string* error);
// Parses them; every fault is reported with its file and line. A record's
// clip must be a clip, a clip's key a pose, a bone's parent a bone before it.
bool Parse(const Sources& sources, Content* content, std::string* error);

// The model-space pose of a key pose (bone orientations as the skeleton
// takes them, a child's including its parent's; root = hips pivot).
AnimTool::ClipFrame PoseFrame(const Content& content, const PoseDesc& pose);
// The frames of a clip at 30 Hz.
std::vector<AnimTool::ClipFrame> ClipFrames(const Content& content, const ClipDesc& clip);
// Where each bone's pivot lies in model space for a pose frame, computed as
// the skinned skeleton does.
std::vector<KyrMath::Vector3> BonePivots(const Content& content, const AnimTool::ClipFrame& frame);

// The database file NAME.AS: header, the four sections, then names, chord
// texts and clips (each clip written once, however many records use it).
// The image passes WrapDB::Relocate's check; false with the reason.
bool WriteDatabase(const Content& content, const DatabaseDesc& db, std::vector<uint8_t>* image,
                   std::string* error);

// The skinned rider in a team's colours: limbs with 6 sides (low
// resolution, for the race) or 12 (high, for the presentation scenes).
Kmic::Mesh RiderMesh(const Content& content, const TeamDesc& team, bool hiRes);
// The swizzled-texture set that goes beside the model in the team archive:
// one 8 x 8 texture "<prefix>Ch0<variation>" of the team's colour.
bool RiderSwizzle(const TeamDesc& team, std::vector<uint8_t>* swz, std::string* error, int variation = 1);

// Everything the disc takes from the sources.
struct OutfitFiles {
  int variation;
  std::vector<uint8_t> hiResKmi, hiResSwz;
};
struct TeamFiles {
  std::string team, prefix;
  std::vector<uint8_t> loResKmi, hiResKmi, loResSwz, hiResSwz;
  std::vector<OutfitFiles> outfits;  // the presentation archives of the further wetsuits
};
struct Output {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> databases;  // "HyAnimG", image
  std::vector<TeamFiles> teams;
};
bool Build(const Content& content, Output* out, std::string* error);

}  // namespace RiderWriter
