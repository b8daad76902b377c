// The course archives' records: each kind inflated from an archive or an
// element as the writers make them, and damaged records refused by name
// with nothing changed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/gob/Gob.h"
#include "game/world/HyGobs.h"
#include "gobwriter/GobWriter.h"
#include "kmic/KmiCompiler.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/mem/Memory.h"
#include "game/world/tests/WorldTestKit.h"

namespace {

using HyGobs::AnimatedSpriteParams;
using HyGobs::AnimatedSpriteParamsArray;
using HyGobs::GobAnimatedObjects;
using HyGobs::HyGobAnimatedObject;
using HyGobs::Kmi;
using HyGobs::Kti;
using HyGobs::ParticleEmitterParams;
using HyGobs::ParticleEmitterParamsArray;

// Where a loaded file lies: main memory.
uint8_t* Place(const std::vector<uint8_t>& bytes, uint32_t at = 0x02000000u) {
  // Each call with the default offset overwrites what the last one placed, so only the newest
  // image there is usable. Clearing 64 bytes beyond the end removes remains of a longer image that
  // a read past the end might otherwise take for data.
  uint8_t* p = Host::Mem::MainMemory() + at;
  std::memset(p, 0, bytes.size() + 64);
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

using WorldTest::Report;

// The 8-bit format needs a colour table and the 32-bit one has none, so the flag chooses between
// an image with CLUTs and one without.
std::vector<uint8_t> KtiImage(bool palette) {
  KtiTool::KtiWriter w;
  KtiTool::Image img;
  img.width = img.height = 8;
  img.texels.assign(64, KtiTool::Rgba{10, 20, 30, 128});
  std::string error;
  EXPECT_TRUE(w.AddTexture("water01", palette ? KyrEngine::cTexPSMT8 : KyrEngine::cTexPSMCT32, img, {}, &error))
      << error;
  return w.Build();
}

std::vector<uint8_t> ModelImage() {
  std::vector<uint8_t> image;
  std::string error;
  Kmic::Mesh box = Kmic::Box("buoy", {-1, -1, 0}, {1, 1, 2}, Kmic::Color{}, "");
  EXPECT_TRUE(Kmic::Compile(box, Kmic::Options{}, &image, &error)) << error;
  return image;
}

std::vector<uint8_t> AnimImage() {
  // Three keys, with only the last one moved, by 4 along z. The object test relies on this track
  // having a duration above zero.
  AnimTool::LinearTrack t;
  t.keys.resize(3);
  t.keys[2].T = KyrMath::Vector3{0, 0, 4};
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(AnimTool::WriteLinearAnimation(t, &out, &error)) << error;
  return out;
}

// An archive with a data node (name, class, image) and the record under test
// whose reference words the test chooses (links to the data node's items).
struct RecordArchive {
  std::vector<uint8_t> bytes;
  // Opened on the copy in main memory, not on the vector above. Building a second archive
  // overwrites that copy, so only one RecordArchive can be in use at a time.
  Gobs::Gob gob;
  uint32_t links[3] = {};

  template <class Record>
  Record* Build(std::function<Record(const uint32_t* links)> make, const std::vector<uint8_t>& image,
                size_t imageBytes) {
    // The data node comes first because the links point at its items, and the record comes last
    // because it stores those links. The returned pointer lies inside the placed archive, so
    // Inflate changes the record where it stands. An imageBytes below the image's size stores a
    // truncated image.
    GobWriter::Builder b;
    GobWriter::Node& data = b.Root().Child("data");
    data.String("name", "lake01.kti");
    data.String("class", "LAKE");
    data.Ref("image", Gobs::Element::cUnknown, image.data(), imageBytes, 0, 16);
    // The links follow the order in which the items were added: 0 is the name, 1 the class and 2
    // the image.
    for (uint32_t i = 0; i < 3; ++i) links[i] = Gobs::Ref::ToLink(b.AddLinkEntry(&data, i)).word;
    const Record r = make(links);
    b.Root().Ref("record", Gobs::Element::cUnknown, &r, sizeof r, 0, 16);
    bytes = b.Write();
    uint8_t* at = Place(bytes);
    EXPECT_TRUE(gob.Open(at, bytes.size(), "test.gob"));
    return static_cast<Record*>(gob.Root()["record"].data);
  }
};

TEST(HyGobsKti, InflateResolvesNamesAndRelocatesTheImageEvenWithoutCluts) {
  const std::vector<uint8_t> image = KtiImage(false);
  RecordArchive a;
  Kti* kti = a.Build<Kti>(
      [](const uint32_t* l) {
        Kti k{};
        k.fileName.addr = l[0];
        k.className.addr = l[1];
        k.kti.addr = l[2];
        return k;
      },
      image, image.size());
  ASSERT_NE(kti, nullptr);
  ASSERT_TRUE(kti->Inflate(&a.gob));
  EXPECT_STREQ(kti->fileName.get(), "lake01.kti");
  EXPECT_STREQ(kti->className.get(), "LAKE");
  EXPECT_EQ(kti->cached, 1);
  KyrEngine::KtiHeader* h = kti->kti.get();
  // The image's target must be its own address, the sign that its inner pointers were moved to the
  // place where it lies.
  EXPECT_EQ(h->target, Host::Mem::ToAddr(h));
  EXPECT_EQ(h->nCluts, 0u);
  // The table pointer is moved with the image even with no entries.
  EXPECT_GT(h->clut.addr, Host::Mem::ToAddr(h));
  // Reached through the relocated texture table, so this fails if the table still held a file
  // offset.
  EXPECT_STREQ(h->Texture(0)->name, "water01");
}

TEST(HyGobsKti, DamagedRecordsAreRefusedAndLeftAsStored) {
  const std::vector<uint8_t> image = KtiImage(true);
  struct Case {
    const char* what;
    std::function<void(Kti&, const uint32_t*)> damage;
    size_t imageBytes;
    const char* report;
  };
  // An imageBytes of 0 means the whole image. The link case asks for entry 40 while the archive
  // has three, and the truncated case keeps a valid record but stores only 40 bytes of the image.
  const Case cases[] = {
      {"direct reference past the archive", [](Kti& k, const uint32_t*) { k.fileName.addr = Gobs::Ref::Direct(0x7FFFFF).word; },
       0, "outside the archive"},
      {"link past the link table", [](Kti& k, const uint32_t*) { k.kti.addr = Gobs::Ref::ToLink(40).word; }, 0,
       "does not resolve"},
      {"no image", [](Kti& k, const uint32_t*) { k.kti.addr = 0; }, 0, "no image"},
      {"truncated image", [](Kti&, const uint32_t*) {}, 40, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordArchive a;
    Kti* kti = a.Build<Kti>(
        [&](const uint32_t* l) {
          Kti k{};
          k.fileName.addr = l[0];
          k.className.addr = l[1];
          k.kti.addr = l[2];
          // Applied to a record that is valid up to here, so each case has exactly one fault and
          // the expected message can be tied to it.
          c.damage(k, l);
          return k;
        },
        image, c.imageBytes ? c.imageBytes : image.size());
    ASSERT_NE(kti, nullptr);
    const Kti before = *kti;
    Report report;
    EXPECT_FALSE(kti->Inflate(&a.gob));
    EXPECT_TRUE(report.Has("texture file")) << report.Text();
    EXPECT_TRUE(report.Has(c.report)) << report.Text();
    // Compares the whole record, not just the damaged field. In the truncated case both names
    // resolve before the image proves bad, so a record changed step by step would be caught here.
    EXPECT_EQ(std::memcmp(kti, &before, sizeof before), 0);
  }
}

TEST(HyGobsKmi, InflateThenDuplicateOnceOnly) {
  const std::vector<uint8_t> model = ModelImage();
  RecordArchive a;
  Kmi* kmi = a.Build<Kmi>(
      [](const uint32_t* l) {
        Kmi k{};
        k.fileName.addr = l[0];
        k.position[0] = 5;
        k.kmi.addr = l[2];
        return k;
      },
      model, model.size());
  ASSERT_NE(kmi, nullptr);
  ASSERT_TRUE(kmi->Inflate(&a.gob));
  // The record was stored with blend 0, so the 1 comes from Inflate.
  EXPECT_EQ(kmi->blend, 1.0f);
  EXPECT_EQ(kmi->kmi->target, Host::Mem::ToAddr(kmi->kmi.get()));

  KyrCore::StackHeap heap;
  // Lies from 0x03000000 to 0x033FFFFF, clear of the archive at 0x02000000, so the copy cannot
  // overwrite the model it is made from.
  heap.SetHeap(Host::Mem::MainMemory() + 0x03000000u, 0x00400000);
  heap.SetName("record test heap");
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  Kmi* copy = kmi->Duplicate(alloc);
  ASSERT_NE(copy, nullptr);
  // The copy starts afresh: blend, file name and position are cleared, though the source has 1, a
  // name and 5. Only the model is carried over, into memory of its own and relocated to its new
  // address.
  EXPECT_EQ(copy->blend, 0.0f);
  EXPECT_EQ(copy->fileName.addr, 0u);
  EXPECT_EQ(copy->position[0], 0.0f);
  EXPECT_NE(copy->kmi.get(), kmi->kmi.get());
  EXPECT_EQ(copy->kmi->target, Host::Mem::ToAddr(copy->kmi.get()));
  EXPECT_TRUE(copy->kmi->Check(copy->kmi->fileSize, false));
  // A copy cannot be the source of another copy. Callers that want several must duplicate the
  // inflated record each time and must expect null here.
  EXPECT_EQ(copy->Duplicate(alloc), nullptr);
}

TEST(HyGobsVectorArray, CountAndCurrentIndexAreChecked) {
  struct Case {
    int32_t count, current;
    uint32_t bytes;
    bool ok;
  };
  // The count may run from 0 to 200. The current index must lie below it, so 199 of 200 passes and
  // 3 of 3 fails, while an empty array is accepted with index 0. The last row has good numbers but
  // only 2400 bytes where the others have 2432.
  const Case cases[] = {{0, 0, 2432, true},   {200, 199, 2432, true}, {201, 0, 2432, false},
                        {-1, 0, 2432, false}, {3, 3, 2432, false},    {3, 1, 2400, false}};
  for (const Case& c : cases) {
    HyGobs::VectorArray v{};
    v.count = c.count;
    v.currentIndex = c.current;
    EXPECT_EQ(v.Check(c.bytes), c.ok) << c.count << " " << c.current << " " << c.bytes;
  }
}

// A particle parameter array as stored: the table, then two records, one
// geometry, three emitters and one texture name.
struct EmitterElement {
  std::vector<uint8_t> bytes;
  // Offsets from the start of the element: the table takes 1004 bytes, a count and 250 words, and
  // the parts follow without gaps. The second record is at 1104, the geometry at 1204, the
  // emitters at 1224, 1280 and 1336, the name at 1392 and the end at 1408.
  static constexpr uint32_t kRec0 = 1004, kRec1 = kRec0 + 100, kGeom = kRec1 + 100, kEm0 = kGeom + 20,
                            kEm1 = kEm0 + 56, kEm2 = kEm1 + 56, kName = kEm2 + 56, kEnd = kName + 16;
  // References are stored as offsets, and the zero fill leaves the unset ones null. Both domains
  // of the first record point at the same geometry, so Inflate and Deflate must handle a target
  // that is shared. Only the second emitter has a texture name.
  EmitterElement() : bytes(kEnd, 0) {
    auto* a = Array();
    a->number = 2;
    a->params[0].addr = kRec0;
    a->params[1].addr = kRec1;
    Rec(kRec0)->numberEmitters = 2;
    Rec(kRec0)->emitters[0].addr = kEm0;
    Rec(kRec0)->emitters[1].addr = kEm1;
    Rec(kRec0)->positionDomainEmitter.addr = kGeom;
    Rec(kRec0)->velocityDomainEmitter.addr = kGeom;
    Rec(kRec1)->numberEmitters = 1;
    Rec(kRec1)->emitters[0].addr = kEm2;
    reinterpret_cast<ParticleEmitterParams::SphereEmitter*>(bytes.data() + kGeom)->type =
        ParticleEmitterParams::cSphereEmitter;
    Em(kEm1)->textureName.addr = kName;
    std::strcpy(reinterpret_cast<char*>(bytes.data() + kName), "spray02");
  }
  ParticleEmitterParamsArray* Array() { return reinterpret_cast<ParticleEmitterParamsArray*>(bytes.data()); }
  ParticleEmitterParams* Rec(uint32_t at) { return reinterpret_cast<ParticleEmitterParams*>(bytes.data() + at); }
  ParticleEmitterParams::Emitter* Em(uint32_t at) {
    return reinterpret_cast<ParticleEmitterParams::Emitter*>(bytes.data() + at);
  }
};

struct Textures {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::unique_ptr<KyrEngine::TextureManager> txMan;
  // The order of the entries fixes the indices the tests expect: circlefaded06 is 0, spray02 is 1
  // and flag01 is 2. The heap and allocator are declared before the manager, so they are destroyed
  // after it.
  Textures() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x03800000u, 0x00400000);
    heap.SetName("texture test heap");
    alloc.Init(&heap);
    txMan = std::make_unique<KyrEngine::TextureManager>(16, 0, &alloc, 0);
    txMan->AddTextureEntry("circlefaded06", nullptr);
    txMan->AddTextureEntry("spray02", nullptr);
    txMan->AddTextureEntry("flag01", nullptr);
  }
};

TEST(HyGobsParticles, InflateRelocatesAndLooksTexturesUpAndDeflateRestoresEveryOffset) {
  Textures tx;
  EmitterElement e;
  uint8_t* at = Place(e.bytes);
  auto* a = reinterpret_cast<ParticleEmitterParamsArray*>(at);
  ASSERT_TRUE(a->Inflate(EmitterElement::kEnd, tx.txMan.get()));
  ParticleEmitterParams* r0 = a->params[0].get();
  // The stored offset 1004 has become the address of the element plus 1004.
  EXPECT_EQ(r0, reinterpret_cast<ParticleEmitterParams*>(at + EmitterElement::kRec0));
  EXPECT_EQ(r0->positionDomainEmitter->type, ParticleEmitterParams::cSphereEmitter);
  EXPECT_EQ(r0->emitters[0]->textureIndex, 0);  // no name: the faded circle
  EXPECT_STREQ(r0->emitters[1]->textureName.get(), "spray02");
  EXPECT_EQ(r0->emitters[1]->textureIndex, 1);
  EXPECT_EQ(a->params[1]->emitters[0]->textureIndex, 0);

  a->Deflate();
  std::vector<uint8_t> expect = e.bytes;
  // Deflate turns addresses back into offsets but leaves the texture indices that Inflate looked
  // up. They are copied into the expected bytes, so the comparison demands that everything else is
  // as stored.
  for (uint32_t em : {EmitterElement::kEm0, EmitterElement::kEm1, EmitterElement::kEm2})
    std::memcpy(expect.data() + em + offsetof(ParticleEmitterParams::Emitter, textureIndex),
                at + em + offsetof(ParticleEmitterParams::Emitter, textureIndex), 4);
  EXPECT_EQ(std::memcmp(at, expect.data(), expect.size()), 0);
}

TEST(HyGobsParticles, DamagedArraysAreRefusedUnchanged) {
  using E = EmitterElement;
  struct Case {
    const char* what;
    std::function<void(E&)> damage;
    uint32_t bytes;
  };
  // The numbers sit close to the limits. A record at kEnd - 40 starts inside the element but needs
  // 100 bytes. An end of kEnd - 9, which is 1399, keeps the seven letters of the name from 1392 on
  // and loses only its zero. The table needs 1004 bytes and gets 1000.
  const Case cases[] = {
      {"too many records", [](E& e) { e.Array()->number = 251; }, E::kEnd},
      {"negative count", [](E& e) { e.Array()->number = -1; }, E::kEnd},
      {"missing record below the count", [](E& e) { e.Array()->params[1].addr = 0; }, E::kEnd},
      {"record past the element", [](E& e) { e.Array()->params[1].addr = E::kEnd - 40; }, E::kEnd},
      {"too many emitters", [](E& e) { e.Rec(E::kRec1)->numberEmitters = 7; }, E::kEnd},
      {"emitter past the element", [](E& e) { e.Rec(E::kRec1)->emitters[0].addr = 0x7FFFFFF0; }, E::kEnd},
      {"texture name past the element", [](E& e) { e.Em(E::kEm1)->textureName.addr = E::kEnd; }, E::kEnd},
      {"texture name without its end", [](E&) {}, E::kEnd - 9},
      {"box geometry past the element",
       [](E& e) { reinterpret_cast<int32_t*>(e.bytes.data() + E::kEm2)[0] = 0; e.Rec(E::kRec1)->velocityDomainEmitter.addr = E::kName;
                  // Marks the bytes of the name as a box. Only 16 bytes remain from there to the
                  // end, so the start of the geometry lies inside the element but its body does
                  // not.
                  reinterpret_cast<int32_t*>(e.bytes.data() + E::kName)[0] = ParticleEmitterParams::cBoxEmitter; },
       E::kEnd},
      {"table cut short", [](E&) {}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmitterElement e;
    c.damage(e);
    uint8_t* at = Place(e.bytes);
    Report report;
    // No texture manager is given: the refusal comes from the element's own bytes and needs no
    // lookup.
    EXPECT_FALSE(reinterpret_cast<ParticleEmitterParamsArray*>(at)->Inflate(c.bytes, nullptr));
    EXPECT_TRUE(report.Has("particle emitters")) << report.Text();
    // The second record is often the damaged one, so the first must not have been relocated by the
    // time the fault is found.
    EXPECT_EQ(std::memcmp(at, e.bytes.data(), e.bytes.size()), 0);
  }
}

TEST(HyGobsSprites, FramesLookTexturesUpAndAMissingOneIsReported) {
  Textures tx;
  // A table of 1604 bytes and one record of 1472. The record starts right behind the table, hence
  // the stored offset 1604.
  std::vector<uint8_t> bytes(1604 + 1472, 0);
  auto* a = reinterpret_cast<AnimatedSpriteParamsArray*>(bytes.data());
  a->number = 1;
  a->params[0].addr = 1604;
  auto* s = reinterpret_cast<AnimatedSpriteParams*>(bytes.data() + 1604);
  s->info.numFrames = 2;
  std::strcpy(s->frameTextures[0].name, "flag01");
  std::strcpy(s->frameTextures[1].name, "flag02");
  {
    uint8_t* at = Place(bytes);
    auto* placed = reinterpret_cast<AnimatedSpriteParamsArray*>(at);
    Report report;
    ASSERT_TRUE(placed->Inflate(uint32_t(bytes.size()), tx.txMan.get()));
    EXPECT_EQ(placed->params[0]->frameTextures[0].textureEntryIndex, 2);
    // A missing texture is no damage: Inflate still succeeds and the frame gets index -1, so
    // whoever draws the sprite must allow for that value.
    EXPECT_EQ(placed->params[0]->frameTextures[1].textureEntryIndex, -1);
    EXPECT_TRUE(report.Has("missing texture for animated sprite - \"flag02\" \n")) << report.Text();
    placed->Deflate();
    EXPECT_EQ(placed->params[0].addr, 1604u);
  }
  // Changes the vector, not the copy in main memory, which is why the element is placed again
  // below.
  s->info.numFrames = 21;
  uint8_t* at = Place(bytes);
  Report report;
  EXPECT_FALSE(reinterpret_cast<AnimatedSpriteParamsArray*>(at)->Inflate(uint32_t(bytes.size()), tx.txMan.get()));
  EXPECT_TRUE(report.Has("21 frames")) << report.Text();
  EXPECT_EQ(std::memcmp(at, bytes.data(), bytes.size()), 0);
}

// An animated-object element: a count, 12 bytes, then records with their
// model, animation, region bytes and the padding that starts the next
// record on 16 bytes (models are 16-byte aligned).
struct ObjectElement {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> records;
  // The first 16 bytes are the count and 12 zero bytes. Each round then adds a record, its model,
  // its animation, its region bytes and the padding, in the order in which Inflate walks them.
  ObjectElement(int n, uint32_t crgSize) : bytes(16, 0) {
    const std::vector<uint8_t> model = ModelImage(), anim = AnimImage();
    const uint32_t count = uint32_t(n);
    std::memcpy(bytes.data(), &count, 4);
    for (int i = 0; i < n; ++i) {
      HyGobAnimatedObject r{};
      std::snprintf(r.objectName, sizeof r.objectName, "gate%d", i);
      std::strcpy(r.groupName, "StartGate");
      r.kmiSize = uint32_t(model.size());
      r.srtSize = uint32_t(anim.size());
      r.crgSize = crgSize;
      // Only the second record gets version 2, so a list of two holds one good and one wrong
      // version.
      r.version = i == 1 ? 2 : 1;
      const uint32_t end = uint32_t(bytes.size() + sizeof r + model.size() + anim.size() + crgSize);
      // The outer remainder turns a padding of 16 into 0. An end at 1000 is 8 past a multiple of
      // 16 and gets 8 bytes; an end at 1008 already fits and gets none.
      const uint32_t pad = (16 - end % 16) % 16;
      // The padding is stored in the record because the walk adds it to the sizes to find the next
      // record.
      r.RPAD[4] = pad;
      records.push_back(uint32_t(bytes.size()));
      const auto* p = reinterpret_cast<const uint8_t*>(&r);
      bytes.insert(bytes.end(), p, p + sizeof r);
      bytes.insert(bytes.end(), model.begin(), model.end());
      bytes.insert(bytes.end(), anim.begin(), anim.end());
      bytes.insert(bytes.end(), crgSize + pad, 0);
    }
  }
  HyGobAnimatedObject* Rec(int i) { return reinterpret_cast<HyGobAnimatedObject*>(bytes.data() + records[i]); }
};

TEST(HyGobsAnimatedObjects, WalkSetsEachPartAndReportsAWrongVersion) {
  ObjectElement e(2, 68);
  uint8_t* at = Place(e.bytes);
  GobAnimatedObjects list{};
  Report report;
  // A wrong version is only reported. The walk goes on and both objects are set, so callers cannot
  // take success to mean that the versions match.
  ASSERT_TRUE(list.Inflate(at, uint32_t(e.bytes.size()))) << report.Text();
  ASSERT_EQ(list.count, 2u);
  EXPECT_TRUE(report.Has("animated obj failed version check!!\n"));
  for (int i = 0; i < 2; ++i) {
    HyGobAnimatedObject* r = list.Object(i);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(r), at + e.records[i]);
    // The record itself takes 304 bytes. The model follows it, the animation starts kmiSize bytes
    // later and the region srtSize bytes after that.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(r->kmi.get()), at + e.records[i] + 304);
    EXPECT_EQ(r->kmi->target, r->kmi.addr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(r->srt.get()), at + e.records[i] + 304 + r->kmiSize);
    EXPECT_GT(r->srt->GetAnimationDuration(), 0.0f);
    EXPECT_EQ(r->crg.get(), reinterpret_cast<uint8_t*>(r->srt.get()) + r->srtSize);
  }

  ObjectElement none(1, 0);
  at = Place(none.bytes);
  ASSERT_TRUE(list.Inflate(at, uint32_t(none.bytes.size())));
  // With a region size of 0 the pointer must be null instead of pointing at whatever follows the
  // animation. The list is the one filled above, so a second Inflate must replace the earlier
  // contents.
  EXPECT_EQ(list.Object(0)->crg.get(), nullptr);
}

TEST(HyGobsAnimatedObjects, DamagedElementsLeaveAnEmptyList) {
  struct Case {
    const char* what;
    std::function<void(ObjectElement&)> damage;
    int cut;
  };
  // The two huge values test the sums as well as the limits: a padding of 0xFFFFFFFF added in 32
  // bits would wrap and step back by one byte. The cut of 20 is more than the padding can be, at
  // most 15, so it reaches into the last region file.
  const Case cases[] = {
      {"count past the table", [](ObjectElement& e) { uint32_t n = 301; std::memcpy(e.bytes.data(), &n, 4); }, 0},
      {"count past the records", [](ObjectElement& e) { uint32_t n = 3; std::memcpy(e.bytes.data(), &n, 4); }, 0},
      {"region file past the element", [](ObjectElement& e) { e.Rec(1)->crgSize = 0x7FFFFFFF; }, 0},
      {"padding past the element", [](ObjectElement& e) { e.Rec(1)->RPAD[4] = 0xFFFFFFFF; }, 0},
      {"model size too small", [](ObjectElement& e) { e.Rec(0)->kmiSize = 64; }, 0},
      {"animation cut short", [](ObjectElement& e) { e.Rec(0)->srtSize = 8; }, 0},
      {"name without its end", [](ObjectElement& e) { std::memset(e.Rec(0)->groupName, 'x', 128); }, 0},
      {"element cut short", [](ObjectElement&) {}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectElement e(2, 36);
    c.damage(e);
    uint8_t* at = Place(e.bytes);
    GobAnimatedObjects list{};
    // A stale count, so the test shows that a failed Inflate sets it to 0 and does not merely
    // leave a fresh list alone.
    list.count = 7;
    Report report;
    EXPECT_FALSE(list.Inflate(at, uint32_t(e.bytes.size()) - uint32_t(c.cut)));
    EXPECT_EQ(list.count, 0u);
    EXPECT_TRUE(report.Has("animated objects")) << report.Text();
    EXPECT_EQ(std::memcmp(at, e.bytes.data(), e.bytes.size()), 0);
  }
}

}  // namespace

namespace {

// Random damage to the two walked elements: each damaged copy is either
// refused exactly as it was or taken without reading outside its element
// (the element ends where main memory ends).
TEST(HyGobsDamage, RandomBytesAreRefusedOrReadInsideTheElement) {
  // A fixed seed gives the same damage in every run, so a failing round can be repeated.
  std::mt19937 rng(27);
  const ObjectElement objects(2, 36);
  const EmitterElement emitters;
  for (int round = 0; round < 300; ++round) {
    // Even rounds damage the animated objects and odd rounds the particle emitters, 150 of each.
    const bool walkObjects = round % 2 == 0;
    std::vector<uint8_t> bytes = walkObjects ? objects.bytes : emitters.bytes;
    const int hits = 1 + int(rng() % 4);
    for (int h = 0; h < hits; ++h) {
      // Damage the words that steer the walk more often than the rest.
      const size_t at = (rng() % 2) ? (rng() % 64) * 4 % bytes.size() : rng() % bytes.size();
      bytes[at] = uint8_t(rng());
    }
    // The element ends at the last byte of main memory, so a read past it
    // faults.
    const std::vector<uint8_t> copy = bytes;
    const uint32_t start = Host::Mem::kMainSize - uint32_t(bytes.size());
    // Models must lie on 16 bytes, and the element can end exactly at the end of memory only if
    // its size is a multiple of 16. The padding ensures that for the objects; the emitter element
    // has 1408 bytes, 88 times 16.
    ASSERT_EQ(start % 16, 0u);
    uint8_t* at = Host::Mem::MainMemory() + start;
    std::memcpy(at, bytes.data(), bytes.size());
    WorldTest::Report quiet;
    bool ok;
    if (walkObjects) {
      GobAnimatedObjects list{};
      ok = list.Inflate(at, uint32_t(bytes.size()));
      if (!ok) {
        EXPECT_EQ(list.count, 0u);
      }
    } else {
      ok = reinterpret_cast<ParticleEmitterParamsArray*>(at)->Inflate(uint32_t(bytes.size()), nullptr);
    }
    // Only a refused element is compared. One that was accepted has had its references relocated,
    // so its bytes differ from the copy.
    if (!ok) {
      EXPECT_EQ(std::memcmp(at, copy.data(), copy.size()), 0) << round;
    }
  }
}

}  // namespace
