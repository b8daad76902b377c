/*
 * Turns records read from the course archives into usable ones in place: stored references and
 * offsets are checked against the bytes that hold them, then replaced by addresses. Texture files,
 * scenes and models go through Resolve and ResolveName and store their results last. The two
 * parameter arrays and the animated object list take two passes, a read-only check of the whole
 * element and then the rewrite, so a refused element keeps its stored form. Afterwards the same
 * fields hold addresses, so Inflate must not run twice on one record; the two Deflate methods
 * bring the offsets back.
 */
#include "game/world/HyGobs.h"

#include <cstddef>
#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/gob/Gob.h"

namespace HyGobs {
using KyrCore::zprintf;

namespace {

// A stored reference resolved through the archive, with the bytes its value
// may occupy. A direct reference is checked against the archive's size (the
// archive's own check does not see references inside records); a link goes
// through the checked link table.
struct Resolved {
  // Stays null after a successful Resolve when the reference itself was null, so a caller that
  // needs the target has to test data as well as the result.
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
};

// Returns true for a null reference and leaves out empty, which lets optional names pass; Kti, Ksi
// and Kmi refuse a missing image themselves. The output is cleared first, so no failure path
// leaves values from an earlier call in it.
bool Resolve(Gobs::Gob* gob, uint32_t word, const char* kind, const char* field, Resolved* out) {
  *out = Resolved{};
  const Gobs::Ref ref{word};
  if (ref.IsNull()) return true;
  if (!gob || !gob->Image()) {
    zprintf("%s: %s refers into no archive\n", kind, field);
    return false;
  }
  if (!ref.IsLink()) {
    // The sums below are done in 64 bits, so an offset or a size near the 32-bit limit cannot wrap
    // round and look small.
    const uint64_t imageBytes = Gobs::LoadU32(gob->Image() + offsetof(Gobs::Gob::Header, size));
    const uint64_t at = ref.Offset();
    if (at + sizeof(Gobs::Ref::Header) > imageBytes) {
      zprintf("%s: %s refers to offset %llu outside the archive\n", kind, field, (unsigned long long)at);
      return false;
    }
    // The byte at offset 3 of the element's header is added to the data's start, so the data may
    // begin some bytes after the header.
    const uint64_t data = at + sizeof(Gobs::Ref::Header) + gob->Image()[at + 3];
    const uint64_t bytes = Gobs::LoadU32(gob->Image() + at + 4);
    // The first test keeps the subtraction in the second from going below zero. With an image of
    // 1000 bytes and data at 960, an element of 40 bytes passes and one of 50 is refused.
    if (data > imageBytes || bytes > imageBytes - data) {
      zprintf("%s: %s runs past the end of the archive\n", kind, field);
      return false;
    }
  }
  Gobs::Element e{};
  void* p = gob->Ptr(ref, &e);
  if (!p) {
    zprintf("%s: %s does not resolve\n", kind, field);
    return false;
  }
  // The size comes from the element that Ptr filled in, so direct references and links give the
  // callers the same kind of limit.
  out->data = static_cast<uint8_t*>(p);
  out->bytes = e.size;
  return true;
}

// A name must end inside its element (a string element's size may leave out
// its terminator).
bool NameEnds(const Resolved& r, const char* kind, const char* field) {
  // A null reference has no text to check and passes; the texture, scene and model messages then
  // show "?" for the name.
  if (!r.data) return true;
  if (std::memchr(r.data, 0, r.bytes + 1u) != nullptr) return true;
  zprintf("%s: %s has no end inside its element\n", kind, field);
  return false;
}

bool ResolveName(Gobs::Gob* gob, uint32_t word, const char* kind, const char* field, Resolved* out) {
  return Resolve(gob, word, kind, field, out) && NameEnds(*out, kind, field);
}

// An offset from the start of an array of `elementBytes` bytes naming a
// record of `bytes` bytes.
bool Inside(uint32_t offset, uint32_t bytes, uint32_t elementBytes) {
  // Written without adding offset and bytes, because that sum could overflow 32 bits. In an array
  // of 100 bytes, offset 90 leaves 10, so a record of 20 is refused; offset 100 with 0 bytes still
  // passes.
  return offset <= elementBytes && bytes <= elementBytes - offset;
}

bool NameInside(const uint8_t* base, uint32_t offset, uint32_t elementBytes) {
  // The offset must be strictly below the size, as even an empty name needs one byte for its
  // terminator.
  return offset < elementBytes && std::memchr(base + offset, 0, elementBytes - offset) != nullptr;
}

}  // namespace

bool Kti::Inflate(Gobs::Gob* gob) {
  Resolved name, cls, image;
  if (!ResolveName(gob, fileName.addr, "texture file", "fileName", &name) ||
      !ResolveName(gob, className.addr, "texture file", "className", &cls) ||
      !Resolve(gob, kti.addr, "texture file", "kti", &image))
    return false;
  // Resolve accepts a null reference, so the missing image has to be caught here, before the
  // header is read through it.
  if (!image.data) {
    zprintf("texture file %s: no image\n", name.data ? reinterpret_cast<const char*>(name.data) : "?");
    return false;
  }
  auto* header = reinterpret_cast<KyrEngine::KtiHeader*>(image.data);
  // The size test comes first so that Relocate is called on a whole header and not on a fragment
  // of one.
  if (image.bytes < sizeof(KyrEngine::KtiHeader) || !header->Relocate(image.bytes)) {
    zprintf("texture file %s: the image is damaged\n", name.data ? reinterpret_cast<const char*>(name.data) : "?");
    return false;
  }
  // The three fields are written after all checks have passed. Until then they still hold the
  // stored references, which the calls above read through addr.
  fileName.set(reinterpret_cast<const char*>(name.data));
  className.set(reinterpret_cast<const char*>(cls.data));
  kti.set(header);
  cached = 1;
  return true;
}

bool Ksi::Inflate(Gobs::Gob* gob) {
  Resolved name, scene;
  if (!ResolveName(gob, fileName.addr, "scene", "fileName", &name) ||
      !Resolve(gob, ksi.addr, "scene", "ksi", &scene))
    return false;
  // The test for zero and below must precede the cast: a size of -1 would turn into 4294967295 as
  // an unsigned number.
  if (!scene.data || size <= 0 || static_cast<uint32_t>(size) > scene.bytes) {
    zprintf("scene %s: the image does not hold its %d bytes\n",
            name.data ? reinterpret_cast<const char*>(name.data) : "?", static_cast<int>(size));
    return false;
  }
  fileName.set(reinterpret_cast<const char*>(name.data));
  // The scene's contents are not relocated here; the record just gets the address of its image.
  ksi.set(reinterpret_cast<KyrEngine::ZScene*>(scene.data));
  return true;
}

bool Kmi::Inflate(Gobs::Gob* gob) {
  Resolved name, model;
  if (!ResolveName(gob, fileName.addr, "model", "fileName", &name) ||
      !Resolve(gob, kmi.addr, "model", "kmi", &model))
    return false;
  const char* shown = name.data ? reinterpret_cast<const char*>(name.data) : "?";
  if (!model.data) {
    zprintf("model %s: no image\n", shown);
    return false;
  }
  // The model is relocated inside its archive element, so the element must stay in memory as long
  // as the record is used.
  auto* z = reinterpret_cast<KyrEngine::ZModel*>(model.data);
  if (!z->Relocate(model.bytes)) {
    zprintf("model %s: the image is damaged\n", shown);
    return false;
  }
  fileName.set(reinterpret_cast<const char*>(name.data));
  kmi.set(z);
  // Any blend above 0 is what Duplicate asks for, so this line also marks the record as one that
  // can be copied.
  blend = 1.0f;
  return true;
}

// Works on an inflated record, since it reads the model through kmi. The new record starts out
// cleared and receives just the copied model: file name, position and parallax are not carried
// over, so a caller that needs them must set them.
Kmi* Kmi::Duplicate(KyrCore::ZAllocator& allocator) const {
  // Written as a negated comparison so that a blend that is not a number is refused too.
  if (!(blend > 0.0f) || !kmi) return nullptr;
  // The length comes from the model's own fileSize field, as the record does not keep the size of
  // the archive element.
  const uint32_t bytes = kmi->fileSize;
  void* copy = allocator.zmalloc(bytes);
  if (!copy) return nullptr;
  std::memcpy(copy, kmi.get(), bytes);
  auto* model = static_cast<KyrEngine::ZModel*>(copy);
  model->Inflate();  // its pointers now refer to the copy
  auto* out = static_cast<Kmi*>(allocator.zmallocAligned(sizeof(Kmi), 4));
  if (!out) return nullptr;
  *out = Kmi{};
  out->kmi.set(model);
  return out;
}

// Checks without changing anything. The element's size is tested first because count and
// currentIndex are read from the record itself.
bool VectorArray::Check(uint32_t elementBytes) const {
  if (elementBytes < sizeof(VectorArray)) {
    zprintf("waypoint list: %u bytes, a list needs %zu\n", elementBytes, sizeof(VectorArray));
    return false;
  }
  if (count < 0 || count > kMaxVectors) {
    zprintf("waypoint list: %d waypoints, at most %d\n", static_cast<int>(count), kMaxVectors);
    return false;
  }
  // With 5 waypoints the index may be 0 to 4. An empty list has no valid entry, so 0 is demanded
  // there instead of an index below the count.
  if (currentIndex < 0 || (count > 0 ? currentIndex >= count : currentIndex != 0)) {
    zprintf("waypoint list: current index %d outside %d waypoints\n", static_cast<int>(currentIndex),
            static_cast<int>(count));
    return false;
  }
  return true;
}

// The sizes include the leading type word. CheckGeometry relies on 0 for an unknown type, so a new
// kind of geometry needs its case here to have its length checked.
uint32_t ParticleEmitterParams::GeometryBytes(int32_t type) {
  switch (type) {
    case cLineEmitter: return sizeof(LineEmitter);
    case cSphereEmitter: return sizeof(SphereEmitter);
    case cBoxEmitter: return sizeof(BoxEmitter);
    default: return 0;
  }
}

namespace {

bool CheckGeometry(const uint8_t* base, uint32_t offset, uint32_t elementBytes, int i, const char* which) {
  // Offset 0 stands for "no domain"; it could not be a real one, since the array's own table
  // starts there.
  if (offset == 0) return true;
  // The check takes two steps because the length depends on the type: first the 4 bytes of the
  // type word must fit, then the whole record. In an array of 1116 bytes a sphere (20 bytes) at
  // 1100 passes the first test and fails the second, with 16 bytes left.
  if (offset % 4 != 0 || !Inside(offset, 4, elementBytes)) {
    zprintf("particle emitters: record %d: %s domain at %u lies outside the array\n", i, which, offset);
    return false;
  }
  int32_t type;
  std::memcpy(&type, base + offset, 4);
  const uint32_t bytes = ParticleEmitterParams::GeometryBytes(type);
  if (bytes == 0) return true;  // an unknown kind is not read
  if (!Inside(offset, bytes, elementBytes)) {
    zprintf("particle emitters: record %d: %s domain runs past the array\n", i, which);
    return false;
  }
  return true;
}

// Reads through offsets and changes nothing. The caller must already have checked that the element
// holds the table and that number lies within it, because params is indexed here without a further
// test.
bool CheckEmitterParams(const uint8_t* base, uint32_t elementBytes, int number) {
  const auto* array = reinterpret_cast<const ParticleEmitterParamsArray*>(base);
  for (int i = 0; i < number; ++i) {
    const uint32_t at = array->params[i].addr;
    // A hole in the first number entries is refused here, which lets Inflate use each record
    // pointer without a null test.
    if (at == 0) {
      zprintf("particle emitters: record %d of %d is missing\n", i, number);
      return false;
    }
    if (at % 4 != 0 || !Inside(at, sizeof(ParticleEmitterParams), elementBytes)) {
      zprintf("particle emitters: record %d at %u lies outside the array\n", i, at);
      return false;
    }
    const auto* p = reinterpret_cast<const ParticleEmitterParams*>(base + at);
    // Bounds the loop below and the one in Inflate, both of which index the fixed emitters table
    // by this count.
    if (p->numberEmitters < 0 || p->numberEmitters > ParticleEmitterParams::kMaxEmitters) {
      zprintf("particle emitters: record %d has %d emitters, at most %d\n", i, static_cast<int>(p->numberEmitters),
              ParticleEmitterParams::kMaxEmitters);
      return false;
    }
    if (!CheckGeometry(base, p->positionDomainEmitter.addr, elementBytes, i, "position") ||
        !CheckGeometry(base, p->velocityDomainEmitter.addr, elementBytes, i, "velocity"))
      return false;
    for (int k = 0; k < p->numberEmitters; ++k) {
      const uint32_t e = p->emitters[k].addr;
      // Unlike a record, a single emitter may be missing; Inflate and Deflate skip it as well.
      if (e == 0) continue;
      if (e % 4 != 0 || !Inside(e, sizeof(ParticleEmitterParams::Emitter), elementBytes)) {
        zprintf("particle emitters: record %d: emitter %d lies outside the array\n", i, k);
        return false;
      }
      const auto* em = reinterpret_cast<const ParticleEmitterParams::Emitter*>(base + e);
      if (em->textureName.addr != 0 && !NameInside(base, em->textureName.addr, elementBytes)) {
        zprintf("particle emitters: record %d: emitter %d's texture name lies outside the array\n", i, k);
        return false;
      }
    }
  }
  return true;
}

template <class T>
void Relocate(Ptr32<T>& p, uint32_t base) {
  // Zero means "none" and must stay zero; with the base added it would look like a real address.
  // With the array at 0x100000, offset 0x400 becomes 0x100400.
  if (p.addr) p.addr += base;
}
template <class T>
void Unrelocate(Ptr32<T>& p, uint32_t base) {
  if (p.addr) p.addr -= base;
}

}  // namespace

bool ParticleEmitterParamsArray::Inflate(uint32_t elementBytes, const KyrEngine::TextureManager* txMan) {
  const auto* base = reinterpret_cast<const uint8_t*>(this);
  // number is the table's last field, so it may be read only once the element is known to hold the
  // whole table.
  if (elementBytes < sizeof(ParticleEmitterParamsArray)) {
    zprintf("particle emitters: %u bytes, the table needs %zu\n", elementBytes, sizeof(ParticleEmitterParamsArray));
    return false;
  }
  if (number < 0 || number > kMaxParams) {
    zprintf("particle emitters: %d records, at most %d\n", static_cast<int>(number), kMaxParams);
    return false;
  }
  if (!CheckEmitterParams(base, elementBytes, number)) return false;
  // Offsets count from the start of the array, so its own address is the base for each pointer in
  // it.
  const uint32_t b = Host::Mem::ToAddr(this);
  for (int i = 0; i < number; ++i) {
    // The table entry has to be relocated before get, which needs an address and not an offset.
    // The same order holds for the emitters below.
    Relocate(params[i], b);
    ParticleEmitterParams* p = params[i].get();
    Relocate(p->positionDomainEmitter, b);
    Relocate(p->velocityDomainEmitter, b);
    for (int k = 0; k < p->numberEmitters; ++k) {
      Relocate(p->emitters[k], b);
      ParticleEmitterParams::Emitter* e = p->emitters[k].get();
      if (!e) continue;
      Relocate(e->textureName, b);
      // textureName was relocated just above, so it is either null or the address of a name whose
      // end has been checked.
      const char* name = e->textureName ? e->textureName.get() : "circlefaded06";
      e->textureIndex = txMan ? txMan->LookupTextureByName(name, nullptr) : -1;
    }
  }
  return true;
}

// Expects an array that Inflate has accepted, as it follows the pointers as addresses.
void ParticleEmitterParamsArray::Deflate() {
  const uint32_t b = Host::Mem::ToAddr(this);
  for (int i = 0; i < number; ++i) {
    ParticleEmitterParams* p = params[i].get();
    if (!p) continue;
    for (int k = 0; k < p->numberEmitters; ++k) {
      ParticleEmitterParams::Emitter* e = p->emitters[k].get();
      // Works from the inside out: the name is turned back while the emitter can still be reached,
      // then the emitter's entry, and the record's own entry last. In the opposite order the
      // pointers needed for the next step would already be offsets.
      if (e) Unrelocate(e->textureName, b);
      Unrelocate(p->emitters[k], b);
    }
    Unrelocate(p->positionDomainEmitter, b);
    Unrelocate(p->velocityDomainEmitter, b);
    Unrelocate(params[i], b);
  }
}

bool AnimatedSpriteParamsArray::Inflate(uint32_t elementBytes, const KyrEngine::TextureManager* txMan) {
  const auto* base = reinterpret_cast<const uint8_t*>(this);
  if (elementBytes < sizeof(AnimatedSpriteParamsArray)) {
    zprintf("animated sprites: %u bytes, the table needs %zu\n", elementBytes, sizeof(AnimatedSpriteParamsArray));
    return false;
  }
  if (number < 0 || number > kMaxParams) {
    zprintf("animated sprites: %d records, at most %d\n", static_cast<int>(number), kMaxParams);
    return false;
  }
  for (int i = 0; i < number; ++i) {
    const uint32_t at = params[i].addr;
    // A zero entry is refused along with misplaced ones, so the second pass can use each record
    // without a null test.
    if (at == 0 || at % 4 != 0 || !Inside(at, sizeof(AnimatedSpriteParams), elementBytes)) {
      zprintf("animated sprites: record %d at %u lies outside the array\n", i, at);
      return false;
    }
    const auto* s = reinterpret_cast<const AnimatedSpriteParams*>(base + at);
    // numFrames is an unsigned byte, so it cannot be negative, but it can reach 255 while the
    // table holds 20.
    if (s->info.numFrames > AnimatedSpriteParams::kMaxFrames) {
      zprintf("animated sprites: record %d has %d frames, at most %d\n", i, s->info.numFrames,
              AnimatedSpriteParams::kMaxFrames);
      return false;
    }
    for (int f = 0; f < s->info.numFrames; ++f) {
      // The lookup and the message below take the name as a C string, so each used slot needs its
      // terminator within its 64 bytes. Unused slots are not looked at.
      if (!std::memchr(s->frameTextures[f].name, 0, sizeof s->frameTextures[f].name)) {
        zprintf("animated sprites: record %d: frame %d's texture name has no end\n", i, f);
        return false;
      }
    }
  }
  const uint32_t b = Host::Mem::ToAddr(this);
  for (int i = 0; i < number; ++i) {
    Relocate(params[i], b);
    AnimatedSpriteParams* s = params[i].get();
    for (int f = 0; f < s->info.numFrames; ++f) {
      SpriteTextureRef& t = s->frameTextures[f];
      // There is no default texture here, unlike for the emitters. A miss, or a missing texture
      // manager, is reported and does not make Inflate fail.
      t.textureEntryIndex = txMan ? txMan->LookupTextureByName(t.name, nullptr) : -1;
      if (t.textureEntryIndex == -1) zprintf("missing texture for animated sprite - \"%s\" \n", t.name);
    }
  }
  return true;
}

void AnimatedSpriteParamsArray::Deflate() {
  const uint32_t b = Host::Mem::ToAddr(this);
  // Only the table needs turning back: the records hold their texture names in place and contain
  // no pointers.
  for (int i = 0; i < number; ++i) Unrelocate(params[i], b);
}

bool GobAnimatedObjects::Inflate(void* element, uint32_t elementBytes) {
  // Cleared before any test, so that each failure below leaves an empty list even if this object
  // was filled earlier.
  count = 0;
  auto* base = static_cast<uint8_t*>(element);
  if (!base || elementBytes < kFirstRecord) {
    zprintf("animated objects: %u bytes, too short for the list\n", elementBytes);
    return false;
  }
  const uint32_t n = Gobs::LoadU32(base);
  if (n > kMaxObjects) {
    zprintf("animated objects: %u records, at most %d\n", n, kMaxObjects);
    return false;
  }
  // Check the whole walk before anything is changed.
  uint64_t at = kFirstRecord;
  for (uint32_t i = 0; i < n; ++i) {
    // The record must fit before its size fields are read for the next step of the walk.
    if (at % 4 != 0 || at + sizeof(HyGobAnimatedObject) > elementBytes) {
      zprintf("animated objects: record %u lies outside the element\n", i);
      return false;
    }
    const auto* r = reinterpret_cast<const HyGobAnimatedObject*>(base + at);
    const uint64_t model = at + sizeof(HyGobAnimatedObject);
    // The first term is widened, so the whole sum is done in 64 bits. A first record at 16 has its
    // model at 320; with sizes 1000, 200 and 0 and 8 bytes of padding, the animation starts at
    // 1320 and the next record at 1528.
    const uint64_t end = model + uint64_t{r->kmiSize} + r->srtSize + r->crgSize + r->RPAD[4];
    if (end > elementBytes) {
      // The name is printed with a limit of 128 characters because its terminator has not been
      // checked yet.
      zprintf("animated objects: record %u (%.128s): its model, animation and regions run past the element\n", i,
              r->objectName);
      return false;
    }
    if (!std::memchr(r->objectName, 0, sizeof r->objectName) || !std::memchr(r->groupName, 0, sizeof r->groupName)) {
      zprintf("animated objects: record %u: a name has no end\n", i);
      return false;
    }
    const auto* z = reinterpret_cast<const KyrEngine::ZModel*>(base + model);
    // Check looks at the model where it lies; its pointers are changed only in the second pass,
    // once all records have passed.
    if (r->kmiSize < sizeof(KyrEngine::ZModel) || (model % 4) != 0 || !z->Check(r->kmiSize, true)) {
      zprintf("animated objects: record %u (%.128s): the model is damaged\n", i, r->objectName);
      return false;
    }
    if (!KyrEngine::SRT_LinearAnimation::Validate(base + model + r->kmiSize, r->srtSize)) {
      zprintf("animated objects: record %u (%.128s): the animation is damaged\n", i, r->objectName);
      return false;
    }
    at = end;
  }
  // The second walk repeats the steps of the first. The size fields are not written in between, so
  // both visit the same records.
  at = kFirstRecord;
  for (uint32_t i = 0; i < n; ++i) {
    auto* r = reinterpret_cast<HyGobAnimatedObject*>(base + at);
    uint8_t* model = base + at + sizeof(HyGobAnimatedObject);
    if (r->version != 1) zprintf("animated obj failed version check!!\n");
    auto* z = reinterpret_cast<KyrEngine::ZModel*>(model);
    z->Inflate();
    r->kmi.set(z);
    r->srt.set(reinterpret_cast<KyrEngine::SRT_LinearAnimation*>(model + r->kmiSize));
    // The region file follows the animation. A size of 0 gives null, since the address there would
    // belong to the padding or to the next record.
    r->crg.set(r->crgSize ? model + r->kmiSize + r->srtSize : nullptr);
    aobjs[i].set(r);
    // Must stay the same sum as end in the first pass, or this walk would leave the positions that
    // were checked.
    at += sizeof(HyGobAnimatedObject) + uint64_t{r->kmiSize} + r->srtSize + r->crgSize + r->RPAD[4];
  }
  // Set last, when the entries below n are filled. Table entries from n on are not touched, so
  // readers must stop at count.
  count = n;
  return true;
}

}  // namespace HyGobs
