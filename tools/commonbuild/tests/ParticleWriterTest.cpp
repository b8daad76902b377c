// The particle-array writer: elements written from descriptions are read
// back by the world's own Inflate, and bad descriptions are refused with
// their file and line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commonbuild/ParticleWriter.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "game/world/HyGobs.h"
#include "platform/mem/Memory.h"

namespace {

using HyGobs::ParticleEmitterParams;
using HyGobs::ParticleEmitterParamsArray;

// The element must lie in main memory and not in the vector, because the pointers Inflate makes
// are main-memory addresses, as the use of addr and ToAddr below shows.
uint8_t* Place(const std::vector<uint8_t>& bytes, uint32_t at = 0x02000000u) {
  uint8_t* p = Host::Mem::MainMemory() + at;
  std::memset(p, 0, bytes.size() + 64);
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// The first emitter has two positive counts, 40 and 8, with a zero between them, and exactly two
// groups. The second has one positive count and no group, which is allowed: only more groups than
// positive counts are refused. "Empty" has no emitter at all.
const char kText[] =
    "# two emitters\n"
    "particles Fountain\n"
    "emitter sphere 40 0 8 0\n"
    "drag 0.3 0.4\n"
    "gravity 0 0 -9.8\n"
    "bounds -5 -5 0 5 5 10\n"
    "position line 0 0 0 10 0 0\n"
    "velocity box 0 0 1 1 0 0 0 1 0 0 0 2\n"
    "group 40 0.5 0.5 500 1 10 30 200 255 128 64 spray02 5\n"
    "group 8 0.2 0.2 0 1 -5 100 100 10 20 30 - 0\n"
    "emitter box 1 0 0 0\n"
    "position sphere 1 2 3 4\n"
    "particles Empty\n";

TEST(ParticleWriter, ElementsAreReadBackByTheWorldsInflate) {
  std::vector<CommonBuild::ParticleArrayDesc> arrays;
  std::string error;
  ASSERT_TRUE(CommonBuild::ParseParticles(kText, "fx.txt", &arrays, &error)) << error;
  ASSERT_EQ(arrays.size(), 2u);
  EXPECT_EQ(arrays[0].name, "Fountain");
  std::vector<uint8_t> element, again;
  ASSERT_TRUE(CommonBuild::WriteParticleArray(arrays[0].emitters, &element, &error)) << error;
  ASSERT_TRUE(CommonBuild::WriteParticleArray(arrays[0].emitters, &again, &error));
  EXPECT_EQ(element, again);

  KyrCore::StackHeap heap;
  // Placed above the element at 0x02000000, so that allocations do not touch the bytes compared at
  // the end.
  heap.SetHeap(Host::Mem::MainMemory() + 0x03800000u, 0x00400000);
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  KyrEngine::TextureManager txMan(16, 0, &alloc, 0);
  // Added first to get index 0, the one expected for the group whose texture is "-"; spray02 then
  // gets 1.
  txMan.AddTextureEntry("circlefaded06", nullptr);
  txMan.AddTextureEntry("spray02", nullptr);

  uint8_t* at = Place(element);
  auto* a = reinterpret_cast<ParticleEmitterParamsArray*>(at);
  ASSERT_TRUE(a->Inflate(uint32_t(element.size()), &txMan));
  ASSERT_EQ(a->number, 2);
  ParticleEmitterParams* p = a->params[0].get();
  EXPECT_EQ(p->type, ParticleEmitterParams::cSphereEmitter);
  // The counts keep their places: the second group's 8 stays at index 2, after the zero, and is
  // not moved up.
  EXPECT_EQ(p->particleCounts[2], 8);
  EXPECT_FLOAT_EQ(p->gravity[2], -9.8f);
  EXPECT_FLOAT_EQ(p->bBoxLoRight[0], -5.0f);
  EXPECT_FLOAT_EQ(p->bBoxUpLeft[2], 10.0f);
  ASSERT_EQ(p->numberEmitters, 2);
  // The casts follow the kinds given in the text, a line for position and a box for velocity; the
  // type checks confirm that each was the right one.
  auto* line = static_cast<ParticleEmitterParams::LineEmitter*>(p->positionDomainEmitter.get());
  EXPECT_EQ(line->type, ParticleEmitterParams::cLineEmitter);
  EXPECT_FLOAT_EQ(line->end[0], 10.0f);
  auto* box = static_cast<ParticleEmitterParams::BoxEmitter*>(p->velocityDomainEmitter.get());
  EXPECT_EQ(box->type, ParticleEmitterParams::cBoxEmitter);
  EXPECT_FLOAT_EQ(box->axes[2][2], 2.0f);
  EXPECT_STREQ(p->emitters[0]->textureName.get(), "spray02");
  EXPECT_EQ(p->emitters[0]->textureIndex, 1);
  EXPECT_FLOAT_EQ(p->emitters[0]->growth, 500.0f);
  EXPECT_EQ(p->emitters[0]->col[2], 64);
  EXPECT_FALSE(p->emitters[1]->textureName);
  EXPECT_EQ(p->emitters[1]->textureIndex, 0);  // no name: the soft dot
  EXPECT_FLOAT_EQ(p->emitters[1]->fade, -5.0f);
  ParticleEmitterParams* q = a->params[1].get();
  EXPECT_EQ(q->numberEmitters, 0);
  EXPECT_FALSE(q->velocityDomainEmitter);
  // The fourth value of "position sphere 1 2 3 4" is the radius, after the three of the origin.
  EXPECT_FLOAT_EQ(static_cast<ParticleEmitterParams::SphereEmitter*>(q->positionDomainEmitter.get())->rad, 4.0f);

  // Stored again, the element is what was written but the looked-up indices.
  const uint32_t em0 = p->emitters[0].addr - Host::Mem::ToAddr(at), em1 = p->emitters[1].addr - Host::Mem::ToAddr(at);
  a->Deflate();
  std::vector<uint8_t> back(at, at + element.size());
  for (uint32_t em : {em0, em1}) {
    // Inflate wrote the looked-up index into each group and Deflate leaves it there, so these four
    // bytes are taken from the original before the whole element is compared.
    const size_t index = em + offsetof(ParticleEmitterParams::Emitter, textureIndex);
    std::memcpy(back.data() + index, element.data() + index, 4);
  }
  EXPECT_EQ(back, element);

  std::vector<uint8_t> empty;
  ASSERT_TRUE(CommonBuild::WriteParticleArray(arrays[1].emitters, &empty, &error));
  // No emitters is valid input and gives the table alone: 250 offsets and a count, 250 * 4 + 4 =
  // 1004 bytes.
  EXPECT_EQ(empty.size(), sizeof(ParticleEmitterParamsArray));
}

TEST(ParticleWriter, BadDescriptionsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* why;
  };
  // The case with too many groups expects no line number, since that fault belongs to a whole
  // emitter and not to one statement; its message names the file, the array and the emitter
  // instead.
  const Case cases[] = {
      {"emitter line 1 0 0 0\n", "fx.txt:1: emitter before any \"particles\""},
      {"particles A\ndrag 1 2\n", "fx.txt:2: drag before any \"emitter\""},
      {"particles A\nemitter cone 1 0 0 0\n", "fx.txt:2: emitter: unknown kind cone"},
      {"particles A\nemitter line 1 0 0 0\nposition sphere 1 2 3\n", "fx.txt:3: position sphere: 4 values expected, 3"},
      {"particles A\nemitter line 1 0 0 0\ngroup 1 1 1 0 1 0 10 300 0 0 0 - 1\n", "fx.txt:3: \"300\" is not a whole"},
      {"particles A\nemitter line 1 0 0 0\ngroup 1 1 1 0 1 0 10 30 0 0 0 - 1\ngroup 1 1 1 0 1 0 10 30 0 0 0 - 1\n",
       "fx.txt: A: particles: emitter 0: 2 groups but 1 positive"},
      {"particles A\nparticles A\n", "fx.txt:2: particles: a second array named A"},
      {"particles A\nsmoke 1\n", "fx.txt:2: unknown statement smoke"},
      {"particles A\nemitter line 1 0 0 0\ngravity 0 0 nan\n", "fx.txt:3: \"nan\" is not a number"},
  };
  for (const Case& c : cases) {
    std::vector<CommonBuild::ParticleArrayDesc> arrays;
    std::string error;
    EXPECT_FALSE(CommonBuild::ParseParticles(c.text, "fx.txt", &arrays, &error)) << c.text;
    // rfind from position 0 matches only at the start, so the message must begin with the expected
    // text and may go on after it.
    EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
  }
  // One more than the table has room for. The descriptions are otherwise plain defaults, so the
  // number of records is the one reason to refuse them.
  std::vector<CommonBuild::EmitterDesc> many(251);
  std::vector<uint8_t> element;
  std::string error;
  EXPECT_FALSE(CommonBuild::WriteParticleArray(many, &element, &error));
  EXPECT_NE(error.find("at most 250"), std::string::npos) << error;
}

}  // namespace
