#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "aimapwriter/AiMapWriter.h"
#include "airacesim/RaceSim.h"
#include "platform/mem/Memory.h"

namespace {

// LAKE's maps, written from the course source into a temporary folder.
class RaceSim : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(LAKE_AIMAP_PATH);
    std::stringstream text;
    text << in.rdbuf();
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(AiMapWriter::ParseCourse(text.str(), &course, &error)) << error;
    std::vector<uint8_t> paths, zones;
    ASSERT_TRUE(AiMapWriter::BuildMaps(course, &paths, &zones, &error)) << error;
    char folder[] = "/tmp/airacesimXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir = folder;
    Write(dir + "/LAKE.mp", paths);
    Write(dir + "/LAKE.mpz", zones);
    paths.resize(paths.size() / 2);
    Write(dir + "/CUT.mp", paths);
  }
  void TearDown() override {
    for (const char* f : {"/LAKE.mp", "/LAKE.mpz", "/CUT.mp"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  AiraceSim::RaceOptions Options(const std::string& map, int ticks) const {
    AiraceSim::RaceOptions o;
    o.mapPath = dir + map;
    o.zonesPath = dir + "/LAKE.mpz";
    o.ticks = ticks;
    o.heap = Host::Mem::MainMemory() + 0x100000;
    o.heapSize = 16 << 20;
    return o;
  }
  static std::string OrderLine(const std::string& text) {
    size_t at = text.find("order:");
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
  }
  std::string dir;
};

// The command's standard output and exit status.
std::string RunCommand(const std::string& args, int* status) {
  std::string cmd = std::string(AIRACESIM_PATH) + " " + args;
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  *status = pclose(p);
  return out;
}

TEST_F(RaceSim, RunsTheRaceTheSameWayTwiceAndOrdersEveryRacerOnce) {
  const std::string args =
      "--map " + dir + "/LAKE.mp --zones " + dir + "/LAKE.mpz --humans 1 --racers 5 --ticks 5400";
  int status1 = -1, status2 = -1;
  std::string first = RunCommand(args, &status1);
  std::string second = RunCommand(args, &status2);
  EXPECT_EQ(status1, 0);
  EXPECT_EQ(status2, 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.find("no aiMap"), std::string::npos);
  EXPECT_NE(first.find(" 180 5 Italy"), std::string::npos);  // a line per racer per second
  std::string order = OrderLine(first);
  for (const char* name : {"USA", "France", "Sweden", "Spain", "Russia", "Italy"}) {
    size_t at = order.find(std::string(" ") + name);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(order.find(std::string(" ") + name, at + 1), std::string::npos) << name;
  }
  // Everyone finishes LAKE within three minutes, places 1 to 6 once each.
  for (const char* place : {"(1)", "(2)", "(3)", "(4)", "(5)", "(6)"}) EXPECT_NE(order.find(place), std::string::npos);
}

TEST_F(RaceSim, ADamagedMapIsNamedAndLeavesTheComputerRacersStill) {
  std::string text, error;
  ASSERT_TRUE(AiraceSim::RunRace(Options("/CUT.mp", 300), &text, &error)) << error;
  EXPECT_NE(text.find("no aiMap: mapName=" + dir + "/CUT.mp"), std::string::npos);
  EXPECT_NE(text.find(" 10 1 France"), std::string::npos);
  EXPECT_NE(text.find("radar 0/0/0"), std::string::npos);
}

}  // namespace
