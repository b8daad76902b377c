// Archives written by the writer, read back through every lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gob/BlobStore.h"
#include "common/gob/Gob.h"
#include "common/gob/tests/GobTestSupport.h"
#include "gobwriter/BlobStoreWriter.h"
#include "gobwriter/GobWriter.h"

using Gobs::Element;
using GobTest::InMain;

namespace {

struct Opened {
  std::vector<uint8_t> bytes;
  uint8_t* image;
  Gobs::Gob gob;
};

// Writes the builder's archive, places it in main memory and opens it.
void OpenArchive(GobWriter::Builder& b, Opened* o) {
  o->bytes = b.Write();
  o->image = InMain(o->bytes);
  char why[256] = {};
  ASSERT_TRUE(o->gob.Open(o->image, o->bytes.size(), "test.gob", why, sizeof why)) << why;
}

TEST(GobReader, InlineValuesByIndexNameAndSize) {
  GobWriter::Builder b;
  b.Root()
      .Bool("on", true)
      .Int("laps", -3)
      .Float("gravity", 9.5f)
      .Vector3("pos", 1, 2, 3)
      .Vector2("uv", 4, 5)
      .Id("id", 77)
      .InlineString("tag", "abc");
  Opened o;
  OpenArchive(b, &o);
  Gobs::Node root = o.gob.Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(root.NumberElements(), 7u);

  EXPECT_TRUE(root["on"].Bool());
  EXPECT_EQ(static_cast<int>(root["laps"]), -3);
  EXPECT_FLOAT_EQ(static_cast<float>(root["gravity"]), 9.5f);
  KyrMath::Vector3 v = root["pos"];
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.z, 3);
  KyrMath::Vector2 uv = root["uv"];
  EXPECT_EQ(uv.y, 5);
  EXPECT_EQ(root["id"].Int(), 77);
  EXPECT_STREQ(root["tag"].String(), "abc");

  // Inline sizes follow each type's stored representation.
  struct { const char* name; uint32_t size; } sizes[] = {
      {"on", 4}, {"laps", 4}, {"gravity", 4}, {"pos", 12}, {"uv", 8}, {"id", 4}, {"tag", 0}};
  for (const auto& s : sizes) EXPECT_EQ(root[s.name].size, s.size) << s.name;

  // By index: the same elements, with their names.
  EXPECT_EQ(root[1u].Int(), -3);
  EXPECT_STREQ(root.Name(3), "pos");
  EXPECT_EQ(root.Index("uv"), 4u);
  EXPECT_EQ(root[1].gob, &o.gob);
}

TEST(GobReader, SharedElementIsOverwrittenByTheNextLookup) {
  GobWriter::Builder b;
  b.Root().Int("a", 1).Int("b", 2);
  Opened o;
  OpenArchive(b, &o);
  Gobs::Node root = o.gob.Root();
  Element& a = root["a"];
  Element& bb = root["b"];
  EXPECT_EQ(&a, &bb);
  EXPECT_EQ(a.Int(), 2);
  // The by-name miss returns a separate invalid element and leaves the shared one.
  Element& missing = root["nope"];
  EXPECT_NE(&missing, &a);
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.gob, &o.gob);
  EXPECT_EQ(a.Int(), 2);
  // Out of range by index: only data is cleared.
  Element& out = root[5u];
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.type, Element::cint);
  // Typed reads of an invalid element give zeros.
  EXPECT_EQ(out.Int(), 0);
  EXPECT_EQ(out.Float(), 0.0f);
  EXPECT_EQ(out.String(), nullptr);
  EXPECT_EQ(Gobs::gNullElement.data, nullptr);
}

TEST(GobReader, ReferencedDataAndPadding) {
  GobWriter::Builder b;
  const uint32_t rec[4] = {10, 20, 30, 40};
  b.Root()
      .String("name", "Lake!")                                     // numberBytes 6
      .Ref("padded", Element::cint, rec, sizeof rec, 0, 4, 8)      // padd 8
      .Object("obj", 5, rec, sizeof rec, 16)                      // data 16-byte aligned
      .Record("raw", Element::cint, rec, sizeof rec);
  Opened o;
  OpenArchive(b, &o);
  Gobs::Node root = o.gob.Root();

  Element& name = root["name"];
  EXPECT_STREQ(name.String(), "Lake!");
  EXPECT_EQ(name.size, 5u);  // the terminator is not counted
  EXPECT_EQ(name.format, Element::cRef);

  Element padded = root["padded"];
  EXPECT_EQ(padded.padd, 8);
  EXPECT_EQ(padded.size, 16u);
  EXPECT_EQ(padded.Int(), 10);
  // The datum starts 16 bytes after its reference header.
  const uint32_t slot = Gobs::LoadU32(root.Elements() + 1 * root.ElementSize());
  EXPECT_EQ(static_cast<uint8_t*>(padded.data), o.image + (slot >> 1) + 16);

  Element obj = root["obj"];
  EXPECT_EQ(obj.type, Element::cObject);
  EXPECT_EQ(obj.userType, 5);
  EXPECT_EQ(Host::Mem::ToAddr(obj.data) % 16, 0u);
  EXPECT_EQ(Gobs::Gob::NumberBytes(static_cast<uint8_t*>(obj.data) - obj.padd), 16u);

  Element raw = root["raw"];
  EXPECT_EQ(raw.format, Element::cRecord);
  EXPECT_EQ(raw.size, 0u);
  EXPECT_EQ(static_cast<uint32_t*>(raw.data)[3], 40u);
}

TEST(GobReader, NullAndOddReferences) {
  GobWriter::Builder b;
  b.Root().Int("x", 1);
  Opened o;
  OpenArchive(b, &o);
  Element e{};
  e.data = &e;  // anything non-null
  EXPECT_EQ(o.gob.Ptr(Gobs::Ref{0}, &e), nullptr);
  EXPECT_EQ(e.data, nullptr);
  e.data = &e;
  EXPECT_EQ(o.gob.Ptr(Gobs::Ref{Gobs::Ref::kNullLink}, &e), nullptr);
  EXPECT_EQ(e.data, nullptr);
  // A direct reference of 2 refers to offset 1: the header bytes 1..8 of the image.
  void* p = o.gob.Ptr(Gobs::Ref{2}, &e);
  EXPECT_EQ(e.type, o.image[1]);
  EXPECT_EQ(e.padd, o.image[4]);
  EXPECT_EQ(p, o.image + 1 + 8 + o.image[4]);
}

TEST(GobReader, FileNames) {
  GobWriter::Builder b;
  b.Root().FileName("tex", "ab\\c.kti").FileName("mdl", "x\\y.kmi", Element::cObject);  // numberBytes 9 and 8
  Opened o;
  OpenArchive(b, &o);
  Gobs::Node root = o.gob.Root();
  Element tex = root["tex"];
  EXPECT_EQ(tex.format, Element::cFileName);
  EXPECT_STREQ(tex.String(), "ab\\c.kti");
  // The size is the name's length, for texts as for any other type.
  EXPECT_EQ(tex.size, 8u);
  Element mdl = root["mdl"];
  EXPECT_EQ(mdl.type, Element::cObject);
  EXPECT_EQ(mdl.size, 7u);
}

TEST(GobReader, LinksAndChildNodes) {
  GobWriter::Builder b;
  auto& root = b.Root();
  root.Int("first", 11);
  auto& fog = root.Child("Fog", 42);
  fog.Int("fogRed", 128).String("label", "mist");
  root.Link("toRed", fog, 0).Link("toLabel", fog, 1).UnresolvedLink("lost", Element::cint).NullLink("none");
  root.Link("toLink", root, 2);  // a link to a link
  Opened o;
  OpenArchive(b, &o);
  Gobs::Node r = o.gob.Root();

  Gobs::Node fogNode = r["Fog"];
  ASSERT_TRUE(fogNode);
  EXPECT_EQ(fogNode.Id(), 42u);
  EXPECT_EQ(fogNode["fogRed"].Int(), 128);

  Element red = r["toRed"];
  EXPECT_EQ(red.Int(), 128);
  EXPECT_EQ(red.format, Element::cData);  // the target element, format and all
  Element label = r["toLabel"];
  EXPECT_STREQ(label.String(), "mist");
  EXPECT_EQ(label.size, 4u);
  EXPECT_EQ(r["toLink"].Int(), 128);

  // An unresolved link-table entry (nodeOffset 0) and the null link give no data.
  EXPECT_FALSE(r["lost"].IsValid());
  EXPECT_EQ(r["lost"].format, Element::cLink);
  EXPECT_FALSE(r["none"].IsValid());
  EXPECT_EQ(o.gob.GetHeader().numberLinks, 4u);
  EXPECT_EQ(o.gob.GetHeader().numberUnresolvedLinks, 1u);
  Element e{};
  EXPECT_EQ(o.gob.LinkPtr(Gobs::Link{(2u << 1) | 1u}, &e), nullptr);  // entry 2 is the unresolved one
}

TEST(GobReader, LookupDirectoryAndNamelessNodes) {
  GobWriter::Builder b;
  auto& root = b.Root();
  auto& byId = root.Child("ids");
  byId.Int("a", 100).LookupId(7).Int("b", 200).LookupId(-1).Int("c", 300);
  auto& plain = root.Child("plain");
  plain.SetNames(false).Int(nullptr, 5).Int(nullptr, 6);
  Opened o;
  OpenArchive(b, &o);
  Gobs::Node r = o.gob.Root();

  Gobs::Node ids = r["ids"];
  EXPECT_EQ(ids.Index(7u), 0);
  EXPECT_EQ(ids.Index(0xFFFFFFFFu), 1);  // entries compare as signed 16-bit values
  EXPECT_EQ(ids.Index(2u), 2);            // the third has its index as its ID
  EXPECT_EQ(ids.Index(9u), -1);
  EXPECT_EQ(ids(7u).Int(), 100);
  EXPECT_EQ(ids(0xFFFFFFFFu).Int(), 200);
  EXPECT_FALSE(ids(9u).IsValid());
  EXPECT_EQ(ids.LookupID(1), 0xFFFF);

  Gobs::Node p = r["plain"];
  EXPECT_EQ(p.Name(0), nullptr);
  EXPECT_EQ(p.Index("a"), 0xFFFFFFFFu);
  EXPECT_FALSE(p["a"].IsValid());
  EXPECT_EQ(p.Index(1u), 1);  // without a lookup directory IDs are indices
  EXPECT_EQ(p.Index(2u), -1);
  EXPECT_EQ(p(1u).Int(), 6);
  EXPECT_EQ(p.LookupID(0), 0xFFFF);
}

TEST(GobReader, NameBeyondTheElements) {
  GobWriter::Builder b;
  b.Root().Int("a", 1).Int("b", 2).Int("c", 3).Int("d", 4);
  std::vector<uint8_t> bytes = b.Write();
  const uint32_t root = GobTest::U32(bytes, offsetof(Gobs::Gob::Header, rootNodeOffset));
  GobTest::Put32(bytes, root + offsetof(Gobs::Node::Header, numberElements), 3);  // the names keep 4 entries
  uint8_t* image = InMain(bytes);
  Gobs::Gob gob;
  ASSERT_TRUE(gob.Open(image, bytes.size(), "names.gob"));
  Gobs::Node r = gob.Root();
  EXPECT_EQ(r.Index("d"), 3u);
  EXPECT_FALSE(r["d"].IsValid());
  EXPECT_STREQ(r.Name(3), "d");
  EXPECT_EQ(r.Name(4), nullptr);
}

TEST(GobReader, BlobsThroughAStore) {
  GobWriter::BlobStoreWriter sw;
  const char first[] = "first blob";
  const char second[] = "second";
  Bf::BlobRef r1 = sw.Add(first, sizeof first, 1);
  Bf::BlobRef r2 = sw.Add(second, sizeof second, 2);
  std::vector<uint8_t> store = sw.Write();
  Bf::BlobStore bs(InMain(store), static_cast<unsigned int>(store.size()));

  GobWriter::Builder b;
  b.Root().Child("blobs").SetBlobs(r1.offset, r2.offset + r2.size - r1.offset)
      .Blob("one", Element::cString, r1).Blob("two", Element::cString, r2);
  Opened o;
  OpenArchive(b, &o);
  Gobs::Node node = o.gob.Root()["blobs"];
  Element two = node["two"];
  EXPECT_EQ(two.format, Element::cBlob);
  EXPECT_EQ(two.size, sizeof second);
  Bf::BlobRef ref = two;
  EXPECT_EQ(ref.offset, r2.offset);
  EXPECT_STREQ(static_cast<const char*>(bs.Ptr(ref)), "second");
  EXPECT_EQ(o.gob.GetHeader().numberBlobRefs, 2u);

  Gobs::Node::Blobs blobs(node);
  ASSERT_TRUE(blobs.Load(bs));
  EXPECT_STREQ(static_cast<const char*>(blobs.Ptr(r1)), "first blob");
  EXPECT_STREQ(static_cast<const char*>(blobs.Ptr(r2)), "second");
  Bf::BlobRef outside{r2.offset, r2.size + 1, 0};
  EXPECT_EQ(blobs.Ptr(outside), nullptr);  // a blob that is not wholly inside the node's range
}

// Records the traversal's calls.
class Recorder : public Gobs::GobTraverser::CallBack {
 public:
  void EnterNode(Gobs::Node& node, const char* name, int index) override {
    log += "enter(" + std::string(name ? name : "-") + "," + std::to_string(index) + "," +
           std::to_string(node.NumberElements()) + ") ";
  }
  void LeaveNode(Gobs::Node&) override { log += "leave "; }
  void Element(Gobs::ElementFull& e) override {
    char path[64];
    PathName(path);
    log += "elem(" + std::to_string(e.index) + "," + path + "," + std::to_string(e.Int()) + ") ";
    EXPECT_EQ(e.gob, nullptr);
    EXPECT_EQ(e.lookupID, 0xFFFF);
  }
  std::string log;
};

TEST(GobReader, TraversalOrderAndPathNames) {
  GobWriter::Builder b;
  auto& root = b.Root();
  root.Int("first", 1);
  root.Child("child").Int("inner", 2);
  Opened o;
  OpenArchive(b, &o);
  Recorder rec;
  Gobs::GobTraverser t(&o.gob, &rec);
  EXPECT_EQ(rec.traverser, &t);
  t.Traverse("root");
  EXPECT_EQ(rec.log, "enter(root,-1,2) elem(0,first,1) enter(child,1,1) elem(0,child.inner,2) leave leave ");
  EXPECT_EQ(t.StackDepth(), 0);
}

TEST(GobReader, PathNameSkipsAbsentNamesAndFitsItsBuffer) {
  GobWriter::Builder b;
  auto& root = b.Root();
  auto& mid = root.Child(nullptr);
  mid.Int("leaf", 1);
  root.Int(nullptr, 9);  // gives the root's names directory an unnamed entry too
  Opened o;
  OpenArchive(b, &o);
  struct Paths : Gobs::GobTraverser::CallBack {
    void Element(Gobs::ElementFull&) override {
      char full[64], cut[4];
      PathName(full);
      PathName(cut, sizeof cut);
      seen.push_back(std::string(full) + "|" + cut);
    }
    std::vector<std::string> seen;
  } paths;
  Gobs::GobTraverser t(&o.gob, &paths);
  t.Traverse(nullptr);
  ASSERT_EQ(paths.seen.size(), 2u);
  EXPECT_EQ(paths.seen[0], ".leaf|.le");
  EXPECT_EQ(paths.seen[1], "|");
}

TEST(GobReader, EmptyAndZeroedImagesReadAsEmpty) {
  Gobs::Gob none;
  EXPECT_FALSE(none.Root());
  EXPECT_FALSE(none.Root()["x"].IsValid());
  // A purged (zero-filled) archive: its root has no elements.
  std::vector<uint8_t> zeros(256, 0);
  Gobs::Gob zeroed(InMain(zeros));
  EXPECT_EQ(zeroed.Root().NumberElements(), 0u);
  EXPECT_FALSE(zeroed.Root()["Fog"].IsValid());
  EXPECT_FALSE(zeroed.Root()[0u].IsValid());
}

}  // namespace
