// The world's records as they lie in the course archives (HyGobs): texture
// files, scenes, placed models, the waypoint list and the three parameter
// arrays (level particle emitters, animated sprites, animated objects).
//
// The world loaders call Inflate once on each record after its archive is
// read; the world keeps pointers to the inflated records, which live as long
// as the archive image. Every pointer field is a 32-bit console address
// (Ptr32): stored, it holds a gob reference or a byte offset from the start
// of the enclosing array, as each record says.
//
// Failure: every Inflate checks first and changes nothing when the record is
// unsound (a reference that does not resolve, a count past its table, an
// offset or a record running outside the element, a name without its end).
// It then returns false and reports through zprintf with the record's kind
// and what is wrong; the loader leaves the record out.
#pragma once

#include <cstdint>

#include "common/KyrEngine/Texture/KtiFile.h"
#include "platform/mem/Ptr32.h"

namespace Gobs {
class Gob;
}
namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class TextureManager;
class ZModel;
class ZScene;
class SRT_LinearAnimation;
}  // namespace KyrEngine

namespace HyGobs {

// A texture file entry (24 bytes).
struct Kti {
  Ptr32<const char> fileName;  // gob reference, then the name
  int32_t cached;              // 1 once inflated
  int32_t bpt4;
  int32_t hi8;
  Ptr32<const char> className;         // gob reference, then the name
  Ptr32<KyrEngine::KtiHeader> kti;     // gob reference, then the image

  // Resolves the names and the image through gob, relocates the image in
  // place (checked against its element) and sets cached.
  bool Inflate(Gobs::Gob* gob);
};
static_assert(sizeof(Kti) == 24);

// A scene (24 bytes).
struct Ksi {
  Ptr32<const char> fileName;
  float position[3];
  int32_t size;                        // bytes of the scene image
  Ptr32<KyrEngine::ZScene> ksi;        // gob reference, then the scene

  // Resolves the name and the scene; the scene's element must hold `size`
  // bytes.
  bool Inflate(Gobs::Gob* gob);
};
static_assert(sizeof(Ksi) == 24);

// A placed model (28 bytes). For a model moved by a motion, position holds
// a marker and parameters; parallax is a sky model's share of the camera's
// movement in percent.
struct Kmi {
  Ptr32<const char> fileName;
  float position[3];
  float parallax;
  float blend;                         // 1.0 once inflated; 0 for a duplicate
  Ptr32<KyrEngine::ZModel> kmi;        // gob reference, then the model

  // Resolves the name and the model, relocates the model in place (checked
  // against its element) and sets blend to 1.0.
  bool Inflate(Gobs::Gob* gob);
  // A copy of the model image and a new record with blend 0 (which cannot
  // be duplicated again); null when blend is not above 0 or the allocator
  // has no room.
  Kmi* Duplicate(KyrCore::ZAllocator& allocator) const;
};
static_assert(sizeof(Kmi) == 28);

// The waypoint list (2432 bytes).
struct VectorArray {
  static constexpr int kMaxVectors = 200;
  int32_t count;
  int32_t currentIndex;
  int32_t padAlign[6];
  float vectors[kMaxVectors][3];

  float (*Vectors())[3] { return vectors; }
  float* Current() { return vectors[currentIndex]; }
  int Size(int) const { return count; }
  // Count within the table and the current index inside the count (0 when
  // the list is empty); the element must hold the whole record.
  bool Check(uint32_t elementBytes) const;
};
static_assert(sizeof(VectorArray) == 2432);

// One level or craft particle emitter (100 bytes). Its pointers are stored
// as byte offsets from the start of the enclosing array, 0 for none.
struct ParticleEmitterParams {
  enum EmitterType : int32_t { cLineEmitter = 0, cSphereEmitter = 1, cBoxEmitter = 2 };
  static constexpr int kMaxEmitters = 6;

  struct EmitterGeometry {
    int32_t type;  // EmitterType; the kind's values follow
  };
  struct LineEmitter : EmitterGeometry {
    float start[3], end[3];
  };
  struct SphereEmitter : EmitterGeometry {
    float origin[3];
    float rad;
  };
  struct BoxEmitter : EmitterGeometry {
    float origin[3];
    float axes[3][3];
  };
  // Bytes of a geometry record of the type, 0 for an unknown type.
  static uint32_t GeometryBytes(int32_t type);

  // One particle group (56 bytes).
  struct Emitter {
    int32_t numParticles;
    float width, height, growth, blur, fade;
    int32_t maxAge;
    int32_t alpha;
    int32_t col[3];
    Ptr32<const char> textureName;  // offset, 0 for none
    int32_t textureIndex;           // set by Inflate
    float particlesPerTick;
  };

  int32_t type;
  int32_t particleCounts[4];
  float dragRange[2];
  float gravity[3];
  float bBoxUpLeft[3];
  float bBoxLoRight[3];
  Ptr32<EmitterGeometry> positionDomainEmitter;
  Ptr32<EmitterGeometry> velocityDomainEmitter;
  Ptr32<Emitter> emitters[kMaxEmitters];
  int32_t numberEmitters;
};
static_assert(sizeof(ParticleEmitterParams) == 100);
static_assert(sizeof(ParticleEmitterParams::Emitter) == 56);
static_assert(sizeof(ParticleEmitterParams::LineEmitter) == 28);
static_assert(sizeof(ParticleEmitterParams::SphereEmitter) == 20);
static_assert(sizeof(ParticleEmitterParams::BoxEmitter) == 52);

// The level's particle emitters (1004 bytes), the records following in the
// same element.
struct ParticleEmitterParamsArray {
  static constexpr int kMaxParams = 250;
  Ptr32<ParticleEmitterParams> params[kMaxParams];  // offsets, 0 for none
  int32_t number;

  // Checks every count, offset and name against the element of
  // elementBytes bytes that starts here, then turns the offsets into
  // addresses and looks each emitter's texture up (no name:
  // "circlefaded06"). txMan may be null (indices -1).
  bool Inflate(uint32_t elementBytes, const KyrEngine::TextureManager* txMan);
  // The inverse for tools that store the array again; textureIndex stays.
  void Deflate();
};
static_assert(sizeof(ParticleEmitterParamsArray) == 1004);

// One animated sprite's description (112 bytes).
struct AnimatedSpriteInfo {
  enum Flags : uint8_t {
    cLoopRestart = 1,
    cLoopPong = 2,
    cFaceCamera = 4,
    cLimitAxisZ = 8,
    cLimitAxisY = 16,
    cLimitAxisX = 32,
    cDynamicSort = 64,
  };
  float v[4][3];
  float uv[4][2];
  int32_t frameRate;
  float uVel, vVel;
  float nearFadeOutDist, nearFadeInDist, farFadeInDist, farFadeOutDist;
  uint8_t numFrames;
  uint8_t flags;
  uint8_t pad[2];
};
static_assert(sizeof(AnimatedSpriteInfo) == 112);

// A frame texture of a sprite: its name and the texture store's index.
struct SpriteTextureRef {
  char name[64];
  int32_t textureEntryIndex;  // set by Inflate, -1 when not loaded
};
static_assert(sizeof(SpriteTextureRef) == 68);

// One animated sprite (1472 bytes).
struct AnimatedSpriteParams {
  static constexpr int kMaxFrames = 20;
  AnimatedSpriteInfo info;
  SpriteTextureRef frameTextures[kMaxFrames];
};
static_assert(sizeof(AnimatedSpriteParams) == 1472);

// The level's animated sprites (1604 bytes), the records following in the
// same element.
struct AnimatedSpriteParamsArray {
  static constexpr int kMaxParams = 400;
  Ptr32<AnimatedSpriteParams> params[kMaxParams];  // offsets, 0 for none
  int32_t number;

  // Checks, then turns the offsets into addresses and looks each frame's
  // texture up; a frame texture not loaded is reported and keeps -1.
  bool Inflate(uint32_t elementBytes, const KyrEngine::TextureManager* txMan);
  void Deflate();
};
static_assert(sizeof(AnimatedSpriteParamsArray) == 1604);

// One animated object's description as stored (304 bytes), followed in
// its element by its model, animation, region file and padding.
struct HyGobAnimatedObject {
  char objectName[128];
  char groupName[128];
  uint32_t kmiSize;
  uint32_t srtSize;
  uint32_t crgSize;  // 0: the object has no regions
  int32_t version;   // 1
  Ptr32<KyrEngine::ZModel> kmi;
  Ptr32<KyrEngine::SRT_LinearAnimation> srt;
  Ptr32<uint8_t> crg;  // the region file's image, null when crgSize is 0
  uint32_t RPAD[5];    // word 4: padding bytes after the region file
};
static_assert(sizeof(HyGobAnimatedObject) == 304);

// The list of the level's animated objects (1204 bytes).
struct GobAnimatedObjects {
  static constexpr int kMaxObjects = 300;
  static constexpr uint32_t kFirstRecord = 16;
  uint32_t count;
  Ptr32<HyGobAnimatedObject> aobjs[kMaxObjects];

  // Walks the element of elementBytes bytes (a count, 12 bytes, then the
  // records each with its model, animation, region file and padding): every
  // record and its parts must lie inside the element and the model and the
  // animation must be sound; a record with version other than 1 is reported
  // and kept. Fills aobjs and relocates the models. A damaged element leaves
  // the list empty (count 0) and returns false.
  bool Inflate(void* element, uint32_t elementBytes);
  // The record table (count entries).
  const Ptr32<HyGobAnimatedObject>* GetAnimatedObjects() const { return aobjs; }
  HyGobAnimatedObject* Object(unsigned i) const { return aobjs[i].get(); }
};
static_assert(sizeof(GobAnimatedObjects) == 1204);

}  // namespace HyGobs
