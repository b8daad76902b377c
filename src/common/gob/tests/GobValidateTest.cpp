// Damaged archives are refused with a diagnostic naming the file and the fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/gob/Gob.h"
#include "common/gob/tests/GobTestSupport.h"
#include "gobwriter/GobWriter.h"

using Gobs::Element;
using GobTest::Put32;
using GobTest::U32;

namespace {

struct Base {
  std::vector<uint8_t> bytes;
  uint32_t root = 0, child = 0, linkTable = 0;
  uint32_t rootSlots = 0, rootEs = 0, rootNames = 0, childSlots = 0;
};

// root: [0] int "a", [1] text "s", [2] node "c" {[0] int "x"}, [3] link -> c[0]
Base MakeBase() {
  GobWriter::Builder b;
  auto& root = b.Root();
  root.Int("a", 1).String("s", "text");
  auto& c = root.Child("c");
  c.Int("x", 2);
  root.Link("l", c, 0);
  Base base;
  base.bytes = b.Write();
  base.root = b.OffsetOf(root);
  base.child = b.OffsetOf(c);
  base.linkTable = U32(base.bytes, offsetof(Gobs::Gob::Header, linkTableOffset));
  auto field = [&](uint32_t node, size_t f) { return U32(base.bytes, node + f); };
  base.rootSlots = base.root + field(base.root, offsetof(Gobs::Node::Header, offsetElements));
  base.rootEs = field(base.root, offsetof(Gobs::Node::Header, elementSize));
  base.rootNames = base.root + field(base.root, offsetof(Gobs::Node::Header, offsetNamesDirectory));
  base.childSlots = base.child + field(base.child, offsetof(Gobs::Node::Header, offsetElements));
  return base;
}

std::string Check(const std::vector<uint8_t>& bytes, size_t size) {
  uint8_t* image = GobTest::InMain(bytes);
  Gobs::Gob gob;
  char why[256] = {};
  if (gob.Open(image, size, "bad.gob", why, sizeof why)) return "";
  EXPECT_FALSE(gob);
  return why;
}

TEST(GobValidate, SoundArchiveOpens) {
  Base base = MakeBase();
  EXPECT_EQ(Check(base.bytes, base.bytes.size()), "");
  // A disc read rounds the image up to whole sectors: extra bytes are fine.
  std::vector<uint8_t> padded = base.bytes;
  padded.resize(4096, 0);
  EXPECT_EQ(Check(padded, padded.size()), "");
}

TEST(GobValidate, DamagedArchivesAreRefused) {
  using Mutate = std::function<void(Base&, size_t& size)>;
  constexpr size_t kNodeElements = offsetof(Gobs::Node::Header, numberElements);
  struct Case {
    const char* what;
    Mutate mutate;
    const char* expect;
  } cases[] = {
      {"short file", [](Base&, size_t& size) { size = 100; }, "too short"},
      {"truncated", [](Base& b, size_t& size) { size = b.bytes.size() - 4; }, "truncated"},
      {"root outside", [](Base& b, size_t&) { Put32(b.bytes, offsetof(Gobs::Gob::Header, rootNodeOffset), 0x7FFFFFF0); },
       "outside"},
      {"too many elements", [&](Base& b, size_t&) { Put32(b.bytes, b.root + kNodeElements, 0x10000000); }, "type directory"},
      {"huge slots",
       [](Base& b, size_t&) { Put32(b.bytes, b.root + offsetof(Gobs::Node::Header, elementSize), 0x01000000); },
       "slots"},
      {"names outside",
       [](Base& b, size_t&) { Put32(b.bytes, b.root + offsetof(Gobs::Node::Header, offsetNamesDirectory), 0x00FFFFFF); },
       "names directory"},
      {"name text outside", [](Base& b, size_t&) { Put32(b.bytes, b.rootNames + 12, 0xFFFF); }, "name 0"},
      {"names count", [](Base& b, size_t&) { Put32(b.bytes, b.rootNames + 4, 0x01000000); }, "cannot hold"},
      {"ref outside", [](Base& b, size_t&) { Put32(b.bytes, b.rootSlots + 1 * b.rootEs, 0x7FFFFF00u << 1); }, "outside"},
      {"ref too long",
       [](Base& b, size_t&) {
         const uint32_t h = U32(b.bytes, b.rootSlots + 1 * b.rootEs) >> 1;
         Put32(b.bytes, h + 4, 0x100000);
       },
       "outside"},
      {"text without terminator",
       [](Base& b, size_t&) {
         const uint32_t h = U32(b.bytes, b.rootSlots + 1 * b.rootEs) >> 1;
         b.bytes[h + 8 + 4] = 'x';  // "text\0" -> "textx"
       },
       "not terminated"},
      {"link beyond the table", [](Base& b, size_t&) { Put32(b.bytes, b.rootSlots + 3 * b.rootEs, (5u << 1) | 1u); },
       "link 5"},
      {"link table outside",
       [](Base& b, size_t&) { Put32(b.bytes, offsetof(Gobs::Gob::Header, linkTableOffset), 0x7FFFFFF0); }, "link table"},
      {"link to a missing element", [](Base& b, size_t&) { Put32(b.bytes, b.linkTable + 4, 9); }, "names element 9"},
      {"link target outside", [](Base& b, size_t&) { Put32(b.bytes, b.linkTable, 0x7FFFFFF0); }, "outside"},
      {"link to itself",
       [](Base& b, size_t&) {
         Put32(b.bytes, b.linkTable, b.root);
         Put32(b.bytes, b.linkTable + 4, 3);
       },
       "back to itself"},
      {"child is its parent", [](Base& b, size_t&) { Put32(b.bytes, b.rootSlots + 2 * b.rootEs, b.root << 1); },
       "contains itself"},
      {"record outside",
       [](Base& b, size_t&) {
         Put32(b.bytes, b.rootSlots + 2 * b.rootEs, 0x7FFFFFF0u << 1);
       },
       "outside"},
      {"value larger than its slot",
       [](Base& b, size_t&) { b.bytes[b.root + U32(b.bytes, b.root + offsetof(Gobs::Node::Header, offsetTypeDirectory))] = Element::cVector3; },
       "needs 12 bytes"},
      {"header size below the header", [](Base& b, size_t&) { Put32(b.bytes, offsetof(Gobs::Gob::Header, size), 12); },
       "size of 12"},
  };
  for (const auto& c : cases) {
    Base b = MakeBase();
    size_t size = b.bytes.size();
    c.mutate(b, size);
    const std::string why = Check(b.bytes, size);
    EXPECT_NE(why.find("bad.gob: damaged archive: "), std::string::npos) << c.what << ": " << why;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.what << ": " << why;
  }
}

TEST(GobValidate, NestingIsBoundedByTheTraversalStack) {
  // 15 nested nodes with an element in the deepest: 16 names at most.
  auto build = [](int levels) {
    GobWriter::Builder b;
    GobWriter::Node* n = &b.Root();
    for (int i = 1; i < levels; ++i) n = &n->Child("n");
    n->Int("leaf", 1);
    return b.Write();
  };
  std::vector<uint8_t> ok = build(15);
  EXPECT_EQ(Check(ok, ok.size()), "");
  std::vector<uint8_t> deep = build(16);
  EXPECT_NE(Check(deep, deep.size()).find("deeper than traversal"), std::string::npos);

  // Unchecked, the traverser still stops at its stack instead of overrunning it.
  std::vector<uint8_t> deeper = build(40);
  Gobs::Gob gob(GobTest::InMain(deeper));
  struct Count : Gobs::GobTraverser::CallBack {
    void EnterNode(Gobs::Node&, const char*, int) override { ++nodes; }
    int nodes = 0;
  } count;
  Gobs::GobTraverser t(&gob, &count);
  t.Traverse("root");
  EXPECT_EQ(count.nodes, Gobs::GobTraverser::kNameStackSize);
  EXPECT_EQ(t.StackDepth(), 0);
}

TEST(GobValidate, SharedNodesMayRepeatButNotExplode) {
  // Nodes shared by many elements at every level would make traversal
  // report an astronomical number of elements.
  GobWriter::Builder b;
  std::vector<GobWriter::Node*> levels{&b.Root()};
  for (int i = 0; i < 10; ++i) levels.push_back(&levels.back()->Child("n"));
  levels.back()->Int("leaf", 1);
  std::vector<uint8_t> bytes = b.Write();
  // Point 40 extra slots of every level at the next level's node.
  // (Done by hand: the writer writes trees.)
  std::vector<uint8_t> fan;
  {
    GobWriter::Builder f;
    GobWriter::Node* n = &f.Root();
    std::vector<GobWriter::Node*> chain{n};
    for (int i = 0; i < 10; ++i) {
      GobWriter::Node* next = &chain.back()->Child("n");
      for (int k = 0; k < 39; ++k) chain.back()->Int("dup", 0);
      chain.push_back(next);
    }
    chain.back()->Int("leaf", 1);
    fan = f.Write();
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      const uint32_t node = f.OffsetOf(*chain[i]);
      const uint32_t types = node + U32(fan, node + offsetof(Gobs::Node::Header, offsetTypeDirectory));
      const uint32_t slots = node + U32(fan, node + offsetof(Gobs::Node::Header, offsetElements));
      const uint32_t es = U32(fan, node + offsetof(Gobs::Node::Header, elementSize));
      const uint32_t childWord = U32(fan, slots);
      for (int k = 1; k < 40; ++k) {
        fan[types + 4 * k] = Element::cNode;
        fan[types + 4 * k + 1] = Element::cRecord;
        Put32(fan, slots + k * es, childWord);
      }
    }
  }
  EXPECT_EQ(Check(bytes, bytes.size()), "");
  EXPECT_NE(Check(fan, fan.size()).find("traversal would report"), std::string::npos);
}

TEST(GobValidate, OpenReportsThroughItsOwnBufferToo) {
  std::vector<uint8_t> junk(40, 0xAB);
  Gobs::Gob gob;
  EXPECT_FALSE(gob.Open(GobTest::InMain(junk), junk.size(), "junk.gob"));
  EXPECT_FALSE(gob);
  EXPECT_FALSE(gob.Root());
  char why[128];
  EXPECT_FALSE(Gobs::Gob::Validate(nullptr, 0, "empty.gob", why, sizeof why));
  EXPECT_NE(std::string(why).find("empty.gob"), std::string::npos);
}

}  // namespace
