// A bounded mutation loop: damaged archives go to the validating reader, and
// whatever it accepts is read through every lookup, traversed and dumped.
// Run under the sanitizers (KYR_SANITIZE) this finds reads outside an image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/gob/GobDump.h"
#include "common/gob/tests/GobTestSupport.h"
#include "gobwriter/GobWriter.h"
#include "support/TestPaths.h"

using Gobs::Element;

namespace {

std::vector<uint8_t> Seed() {
  GobWriter::Builder b;
  auto& root = b.Root();
  root.Bool("on", true).Int("n", 3).Float("f", 1.5f).Vector3("v", 1, 2, 3).Vector2("w", 4, 5).Id("id", 9);
  root.String("s", "text").InlineString("t", "in").FileName("file", "\\A\\B.KTI");
  const uint32_t rec[3] = {1, 2, 3};
  root.Object("o", 2, rec, sizeof rec).Array("a", 2, rec, sizeof rec).Record("r", Element::cint, rec, sizeof rec);
  root.Blob("b", Element::cint, Bf::BlobRef{0, 4, 0});
  auto& c = root.Child("c", 5);
  c.Int("x", 1).LookupId(-2).String("y", "why");
  auto& d = c.Child("d");
  d.Vector3("p", 0, 0, 0).Ref("padded", Element::cint, rec, 4, 0, 4, 8);
  root.Link("lx", c, 0).Link("ly", c, 1).Link("ld", c, 2).UnresolvedLink("u").NullLink("z");
  return b.Write();
}

// Reads everything a loader could read.
class Reader : public Gobs::GobTraverser::CallBack {
 public:
  void EnterNode(Gobs::Node& node, const char*, int) override {
    const uint32_t n = node.NumberElements();
    for (uint32_t i = 0; i < n && i < 64; ++i) {
      Touch(node[i]);
      const char* name = node.Name(i);
      if (name) Touch(node[name]);
      Touch(node(static_cast<unsigned int>(node.Index(i))));
      Touch(node(i));
    }
    Touch(node["absent"]);
  }
  void Element(Gobs::ElementFull& e) override {
    Touch(e);
    char path[Gobs::GobTraverser::kPathNameSize];
    PathName(path);
    sink += std::strlen(path);
  }
  // Reads an element the way a loader does: by its own type.
  void Touch(const Gobs::Element& e) {
    switch (e.type) {
      case Element::cbool: sink += e.Bool() ? 1u : 0u; break;
      case Element::cint:
      case Element::cId: sink += static_cast<uint32_t>(e.Int()); break;
      case Element::cfloat: sink += static_cast<uint64_t>(e.Float() == 0.0f); break;
      case Element::cVector3: sink += static_cast<uint64_t>(e.Vector3().z == 0.0f); break;
      case Element::cVector2: sink += static_cast<uint64_t>(e.Vector2().y == 0.0f); break;
      case Element::cString:
        if (e.String()) sink += std::strlen(e.String());
        break;
      case Element::cNode: sink += e.AsNode().NumberElements(); break;
      default: break;
    }
    if (e.format == Element::cBlob && e.IsValid()) sink += e.BlobRef().size;
  }
  uint64_t sink = 0;
};

void Mutate(std::vector<uint8_t>& img, std::mt19937& rng) {
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % (n ? n : 1)); };
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits && !img.empty(); ++k) {
    switch (rng() % 6) {
      case 0: img[pick(img.size())] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 1: img[pick(img.size())] = static_cast<uint8_t>(rng()); break;
      case 2:
      case 3: {
        // A word set to a value that matters to an offset or a count.
        static const uint32_t kWords[] = {0, 1, 2, 3, 0x1FFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 16, 152};
        uint32_t v = rng() % 2 ? kWords[rng() % 10] : static_cast<uint32_t>(pick(img.size() + 64));
        if (rng() % 3 == 0) v = (v << 1) | (rng() & 1);
        const size_t at = pick(img.size() >= 4 ? img.size() - 3 : 1) & ~size_t{rng() % 2 ? 3u : 0u};
        if (at + 4 <= img.size()) std::memcpy(&img[at], &v, 4);
        break;
      }
      case 4: img.resize(pick(img.size() + 1)); break;
      case 5: {
        // Copy a run of bytes over another place.
        const size_t from = pick(img.size()), to = pick(img.size()), n = pick(64);
        for (size_t i = 0; i < n && from + i < img.size() && to + i < img.size(); ++i) img[to + i] = img[from + i];
        break;
      }
    }
  }
}

TEST(GobFuzz, MutatedArchivesNeitherCrashNorHang) {
  const std::vector<uint8_t> seed = Seed();
  std::mt19937 rng(20240611u);
  int accepted = 0;
  static char dumpBuffer[1 << 15];
  // KYR_FUZZ_RUNS asks for a longer run.
  const char* runs = std::getenv("KYR_FUZZ_RUNS");
  const int kRuns = runs ? std::atoi(runs) : 20000;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<uint8_t> img = seed;
    Mutate(img, rng);
    // An exactly sized heap copy: the sanitizer sees any read past its end.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[img.size() ? img.size() : 1]);
    if (!img.empty()) std::memcpy(exact.get(), img.data(), img.size());
    Gobs::Gob gob;
    char why[256];
    if (!gob.Open(exact.get(), img.size(), "fuzz.gob", why, sizeof why)) {
      ASSERT_NE(std::strstr(why, "fuzz.gob: damaged archive: "), nullptr) << why;
      continue;
    }
    ++accepted;
    Reader reader;
    Gobs::GobTraverser t(&gob, &reader);
    t.Traverse("root");
    W::Log log(dumpBuffer, sizeof dumpBuffer);
    Gobs::GobDump dump(&gob, log);
    dump.Traverse("root");
    gob.GetHeader().Print(log);
  }
  // Enough mutants survive the check to exercise the reader.
  std::printf("%d of %d mutated archives accepted\n", accepted, kRuns);
  EXPECT_GT(accepted, kRuns / 20);
  EXPECT_LT(accepted, kRuns);
}

TEST(GobFuzz, ToolOnMutatedFiles) {
  const std::string tool = GobTest::GobDumpTool();
  auto dir = TestPaths::ScratchDir("gobfuzz-tool");
  const std::vector<uint8_t> seed = Seed();
  std::mt19937 rng(77u);
  for (int run = 0; run < 60; ++run) {
    std::vector<uint8_t> img = seed;
    Mutate(img, rng);
    const auto file = dir / "m.gob";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), img.size());
    const int rc = std::system((tool + " " + file.string() + " > /dev/null 2> " + (dir / "err.txt").string()).c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << "run " << run;
    const int status = WEXITSTATUS(rc);
    EXPECT_TRUE(status == 0 || status == 1) << "run " << run << " exit " << status;
  }
}

}  // namespace
