// The archive listing: in process through GobDump and from the gobdump tool,
// both against the golden listing kept beside the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/gob/GobDump.h"
#include "common/gob/Meta.h"
#include "common/gob/tests/GobTestSupport.h"
#include "gobwriter/BlobStoreWriter.h"
#include "gobwriter/GobWriter.h"
#include "support/TestPaths.h"

using Gobs::Element;

namespace {

// The small archive of the golden listing.
std::vector<uint8_t> SmallArchive() {
  GobWriter::Builder b;
  b.SetComment("small test archive");
  b.SetDate("2001-01-01");
  auto& root = b.Root();
  root.Bool("on", true).Bool("off", false).Int("laps", 3).Float("gravity", -9.81f).Vector3("start", 1, 2.5f, -3);
  root.Vector2("uv", 0.25f, 0.75f).Id("id", 1234).String("title", "Lake Run").InlineString("tag", "xy");
  root.FileName("texture", "\\TEX\\WATER.KTI");
  auto& fog = root.Child("Fog", 7);
  fog.Int("fogRed", 128).Float("fogDensity", 0.5f);
  fog.Child("empty");
  root.Link("red", fog, 0).UnresolvedLink("lost", Element::cint).NullLink("none");
  const uint32_t rec[2] = {1, 2};
  root.Object("obj", 3, rec, sizeof rec);
  root.Blob("blob", Element::cint, Bf::BlobRef{2048, 4, 0});
  root.Term("term", rec, sizeof rec);
  root.Raw("odd", Gobs::ElementType{0x33, 9, 0, 0}, rec, 4);
  root.Int(nullptr, -1);
  return b.Write();
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Golden() {
  return ReadText(TestPaths::SourceDir() / "src/common/gob/tests/data/small.gobdump.txt");
}

std::string DumpToText(Gobs::Gob& gob, const char* name, Gobs::MetaRegistry* registry = nullptr,
                       Bf::BlobStore* store = nullptr) {
  static char buffer[1 << 16];
  W::Log log(buffer, sizeof buffer);
  Gobs::GobDump dump(&gob, log, registry, store);
  dump.Traverse(name);
  return buffer;
}

TEST(GobDump, SmallArchiveMatchesTheGoldenListing) {
  std::vector<uint8_t> bytes = SmallArchive();
  Gobs::Gob gob;
  ASSERT_TRUE(gob.Open(GobTest::InMain(bytes), bytes.size(), "small.gob"));
  const std::string golden = Golden();
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(DumpToText(gob, "small.gob"), golden);
}

int RunTool(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string Tool() { return GobTest::GobDumpTool(); }

TEST(GobDump, ToolPrintsTheGoldenListing) {
  auto dir = TestPaths::ScratchDir("gobdump");
  std::vector<uint8_t> bytes = SmallArchive();
  std::ofstream(dir / "small.gob", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ASSERT_EQ(RunTool(Tool() + " " + (dir / "small.gob").string() + " > " + (dir / "out.txt").string()), 0);
  EXPECT_EQ(ReadText(dir / "out.txt"), Golden());
}

TEST(GobDump, ToolRefusesWhatIsNotAnArchive) {
  auto dir = TestPaths::ScratchDir("gobdump-bad");
  std::vector<uint8_t> bytes = SmallArchive();
  bytes.resize(bytes.size() / 2);
  std::ofstream(dir / "cut.gob", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::ofstream(dir / "empty.gob").close();
  const std::string err = (dir / "err.txt").string();
  const std::string out = (dir / "out.txt").string();
  EXPECT_EQ(RunTool(Tool() + " " + (dir / "cut.gob").string() + " > " + out + " 2> " + err), 1);
  EXPECT_EQ(ReadText(out), "");
  EXPECT_NE(ReadText(err).find("cut.gob: damaged archive: truncated"), std::string::npos) << ReadText(err);
  EXPECT_EQ(RunTool(Tool() + " " + (dir / "empty.gob").string() + " > " + out + " 2> " + err), 1);
  EXPECT_NE(ReadText(err).find("too short"), std::string::npos);
  EXPECT_EQ(RunTool(Tool() + " " + (dir / "missing.gob").string() + " > " + out + " 2> " + err), 1);
  EXPECT_NE(ReadText(err).find("cannot read"), std::string::npos);
  EXPECT_EQ(RunTool(Tool() + " > " + out + " 2> " + err), 2);
  EXPECT_NE(ReadText(err).find("usage"), std::string::npos);
}

// An application type: a pair of ints, or a reference to one.
class PairMeta : public Gobs::Meta {
 public:
  using Gobs::Meta::Meta;
  // A copy of its own, which the base Delete frees.
  void* ExpandPtr(void* data) override {
    ++expanded;
    void* copy = std::malloc(8);
    std::memcpy(copy, data, 8);
    return copy;
  }
  void Expand(void* object) override { static_cast<int32_t*>(object)[0] *= 10; }
  void Dump(W::Log& log, void* object, const char*, bool) override {
    const int32_t* p = static_cast<int32_t*>(object);
    log.Print("<%d,%d>", p[0], p[1]);
  }
  unsigned int Sizeof() override { return 8; }
  int expanded = 0;
};

TEST(GobDump, ObjectsAndArraysThroughTheRegistry) {
  GobWriter::Builder b;
  const int32_t one[2] = {1, 2};
  const int32_t many[6] = {1, 2, 3, 4, 5, 6};
  b.Root().Object("one", 3, one, sizeof one).Array("many", 3, many, sizeof many).Object("other", 39, one, sizeof one);
  std::vector<uint8_t> bytes = b.Write();
  Gobs::Gob gob;
  ASSERT_TRUE(gob.Open(GobTest::InMain(bytes), bytes.size(), "meta.gob"));
  PairMeta meta(nullptr, &gob);
  Gobs::MetaRegistry registry;
  EXPECT_TRUE(registry.Register(3, &meta));
  EXPECT_FALSE(registry.Register(40, &meta));
  EXPECT_EQ(meta.registry, &registry);
  EXPECT_EQ(DumpToText(gob, "meta", &registry),
            "meta: numberElements(3), elementSize(4)\n"
            "{\n"
            "  [0]: one = <1,2>\n"
            "  [1]: many = <10,2><30,4><50,6>\n"
            "  [2]: other = warning.. unrecognized type 39\n"
            "}\n");
  EXPECT_EQ(meta.expanded, 1);
}

TEST(GobDump, BlobsAreReadFromTheStore) {
  GobWriter::BlobStoreWriter sw;
  const int32_t value = 31337;
  Bf::BlobRef ref = sw.Add(&value, sizeof value);
  std::vector<uint8_t> store = sw.Write();
  Bf::BlobStore bs(GobTest::InMain(store), static_cast<unsigned int>(store.size()));
  GobWriter::Builder b;
  b.Root().Blob("v", Element::cint, ref).Blob("gone", Element::cString, Bf::BlobRef{ref.offset, 999, 0});
  std::vector<uint8_t> bytes = b.Write();
  Gobs::Gob gob;
  ASSERT_TRUE(gob.Open(GobTest::InMain(bytes), bytes.size(), "blob.gob"));
  const std::string text = DumpToText(gob, nullptr, nullptr, &bs);
  EXPECT_NE(text.find("[0]: v blob(4, @" + std::to_string(ref.offset) + ") = 31337\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[1]: gone blob(999, @" + std::to_string(ref.offset) + ") = (null)\n"), std::string::npos) << text;
}

// ExpandPtrArray stores the expanded addresses as 32-bit console addresses.
class TextMeta : public Gobs::Meta {
 public:
  using Gobs::Meta::Meta;
  void* ExpandPtr(void* data) override { return data; }
};

TEST(GobMeta, ExpandPtrArrayHoldsConsoleAddresses) {
  GobWriter::Builder b;
  b.Root().String("a", "alpha").String("b", "beta");
  std::vector<uint8_t> bytes = b.Write();
  uint8_t* image = GobTest::InMain(bytes);
  Gobs::Gob gob;
  ASSERT_TRUE(gob.Open(image, bytes.size(), "refs.gob"));
  Gobs::Node root = gob.Root();
  // The two slots hold the references; add a null one.
  uint32_t refs[3];
  std::memcpy(refs, root.Elements(), 8);
  refs[2] = 0;

  for (W::Block* block : {static_cast<W::Block*>(nullptr), new W::Block(W::Block::cExpandable, 16, 4, 4, 1.0f)}) {
    TextMeta meta(nullptr, &gob, block);
    auto* out = static_cast<uint32_t*>(meta.ExpandPtrArray(refs, 3));
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(Host::Mem::FromAddr<const char>(out[0]), "alpha");
    EXPECT_STREQ(Host::Mem::FromAddr<const char>(out[1]), "beta");
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(meta.ExpandPtrArray(refs, 0), nullptr);
    meta.Delete(out, 3);
    delete block;
  }
}

TEST(GobMeta, ExpandArrayCopiesAndExpandsEachElement) {
  const int32_t data[4] = {1, 2, 3, 4};
  W::Block fixed(W::Block::cFixed, 20, 4, 4);  // room for 16 bytes after the header
  PairMeta meta(nullptr, nullptr, &fixed);
  auto* copy = static_cast<int32_t*>(meta.ExpandArray(const_cast<int32_t*>(data), 2, 8));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], 10);
  EXPECT_EQ(copy[2], 30);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(meta.ExpandArray(const_cast<int32_t*>(data), 2, 8), nullptr);  // the fixed block is full
}

}  // namespace

namespace {

TEST(GobDump, HeaderPrintMarksNonZeroProblemCounts) {
  GobWriter::Builder b;
  b.SetComment("cfg");
  b.SetDate("today");
  b.SetCounts(2, 0, 1);
  b.Root().Int("a", 1).UnresolvedLink("u");
  std::vector<uint8_t> bytes = b.Write();
  Gobs::Gob gob;
  ASSERT_TRUE(gob.Open(GobTest::InMain(bytes), bytes.size(), "h.gob"));
  const Gobs::Gob::Header h = gob.GetHeader();
  char buffer[2048];
  W::Log log(buffer, sizeof buffer);
  h.Print(log);
  const std::string expect = "gob created: today\n" + std::to_string(bytes.size()) +
                             " bytes\ncfg\n\n"
                             "numberErrors:               2,   *\n"
                             "numberWarnings:             0,   \n"
                             "numberFileMissingWarnings:  1,   *\n"
                             "numberNodes:                1\n"
                             "numberObjects:              0\n"
                             "numberLinks:                1\n"
                             "numberUnresolvedLinks:      1,   *\n"
                             "numberBlobRefs:             0\n"
                             "numberFileNames:            0\n\n"
                             "rootNodeOffset:             152\n"
                             "linkTableOffset:            " + std::to_string(h.linkTableOffset) + "\n";
  EXPECT_EQ(buffer, expect);
}

}  // namespace
