// The wave kernel against an independent script (fixtures/wave_kernel_8x8.py,
// whose output wave_kernel_8x8.txt is kept beside it), and its edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WaveRig.h"
#include "support/TestPaths.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"

using namespace OndelEngine;
using KyrMath::Vector2;

namespace {

using WaveRigs::GridletRig;
using WaveRigs::MainMemoryHeap;

// Fills a grid from a row-major 8 x 8 table.
void FillFrom(GridletRig& rig, float* grid, const std::vector<double>& v) {
  // Both grid and table are read as (row j, column i), so sample (2, 3) of an 8 x 8 grid comes
  // from v[19]. The index is unchecked: v must hold at least size x size values.
  for (int j = 0; j < rig.size; ++j)
    for (int i = 0; i < rig.size; ++i) rig.At(grid, j, i) = float(v[size_t(j * rig.size + i)]);
}

// One scenario of the fixture: its inputs and, per step, the phases and the
// expected grids.
struct Scenario {
  // Input lines by key, all kept as doubles; the test casts each to the width of the field it
  // fills.
  std::map<std::string, std::vector<double>> in;
  struct Step {
    float phi, psi;
    // Expected results after this step, 64 values each in row-major order.
    std::vector<double> zsim, drawn, foam;
  };
  std::vector<Step> steps;
};

// Parses line by line, with the first word choosing the meaning. State carries over between lines:
// a scenario line selects the entry that later lines fill, and a step line opens the step that
// later result lines fill. A file that cannot be opened gives an empty map, which the caller's
// count of scenarios catches.
std::map<std::string, Scenario> ReadFixture() {
  std::ifstream f(TestPaths::SourceDir() / "src/common/Ondel/tests/fixtures/wave_kernel_8x8.txt");
  std::map<std::string, Scenario> out;
  // Stays valid while further scenarios are added, because std::map does not move its elements.
  Scenario* sc = nullptr;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    if (key == "scenario") {
      std::string name;
      ls >> name;
      sc = &out[name];
      continue;
    }
    // Skips blank lines and anything ahead of the first scenario.
    if (sc == nullptr || key.empty()) continue;
    if (key == "step") {
      int s;
      Scenario::Step st;
      ls >> s >> st.phi >> st.psi;
      sc->steps.push_back(st);
      continue;
    }
    std::vector<double> v;
    double x;
    while (ls >> x) v.push_back(x);
    // Results go to the latest step, so its step line must come first; back() on an empty list is
    // undefined. The key foamout keeps the expected foam apart from foam, the starting field,
    // which falls through to the inputs.
    if (key == "zsim") sc->steps.back().zsim = v;
    else if (key == "drawn") sc->steps.back().drawn = v;
    else if (key == "foamout") sc->steps.back().foam = v;
    else sc->in[key] = v;
  }
  return out;
}

// The tolerance has an absolute and a relative part: a wanted value of 2 allows 1e-4 + 2e-5 =
// 1.2e-4. The size assertion leaves only this function, so the caller goes on to its next grid.
void Expect(const std::vector<double>& want, GridletRig& rig, float* grid, const char* what, const std::string& at) {
  ASSERT_EQ(want.size(), 64u) << at << " " << what;
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) {
      const double w = want[size_t(j * 8 + i)];
      EXPECT_NEAR(rig.At(grid, j, i), w, 1e-4 + 1e-5 * std::fabs(w)) << at << " " << what << " row " << j << " col " << i;
    }
  }
}

TEST(WaveKernel, MatchesTheIndependentScript) {
  const auto fixture = ReadFixture();
  ASSERT_EQ(fixture.size(), 3u) << "fixture missing or damaged";
  for (const auto& [name, sc] : fixture) {
    auto domain = std::make_unique<WaterDomain>();
    // A new domain, heap and rig for each scenario keep fields and phases from leaking into the
    // next.
    MainMemoryHeap mem(0x400000);
    GridletRig rig(mem, *domain);
    WaterSurfacePatch& p = *rig.patch;
    const auto& in = sc.in;
    p.ripple_type = uint8_t(in.at("ripple_type")[0]);
    p.pw_speed = uint8_t(in.at("pw_speed")[0]);
    p.pw_M_X = int16_t(in.at("pw_M")[0]);
    p.pw_M_Y = int16_t(in.at("pw_M")[1]);
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) {
        // Flattens the corner indices: a = 1, b = 0 gives k = 2, which reads gizmoUV values 4 and
        // 5 but pw_amplitude value 2.
        const int k = a * 2 + b;
        p.gizmoUV[a][b] = Vector2(float(in.at("gizmoUV")[size_t(2 * k)]), float(in.at("gizmoUV")[size_t(2 * k + 1)]));
        p.pw_amplitude[a][b] = uint8_t(in.at("pw_amplitude")[size_t(k)]);
        p.foam_min[a][b] = uint8_t(in.at("foam_min")[size_t(k)]);
      }
    }
    const float dt = float(in.at("dt")[0]);
    rig.g->ellapsedFramesSinceBind = int(in.at("ellapsed")[0]);
    FillFrom(rig, rig.g->zNominal, in.at("rest"));
    // Step 1 runs at parity 1: zSim(1) holds z(t - 1), zSim(0) z(t).
    FillFrom(rig, rig.g->zSim[1], in.at("zprev"));
    FillFrom(rig, rig.g->zSim[0], in.at("z"));
    FillFrom(rig, rig.g->foam, in.at("foam"));
    // Catches a fixture cut off between steps, which the scenario count alone would miss.
    ASSERT_EQ(sc.steps.size(), size_t(in.at("steps")[0]));
    // The grids are filled once, before this loop, so each step works on the fields the previous
    // one left and an early error carries forward.
    for (size_t s = 0; s < sc.steps.size(); ++s) {
      const auto& st = sc.steps[s];
      domain->iSimulationFrame = unsigned(s + 1);
      domain->ripple_state[p.ripple_type].snakeLowPhase = st.phi;
      // The top three bits of pw_speed select the wave state, so 96 picks entry 3.
      domain->proc_wave_state[p.pw_speed >> 5].phase = st.psi;
      rig.g->Simulate(dt);
      const int par = domain->SimParity();
      const std::string at = name + " step " + std::to_string(s + 1);
      Expect(st.zsim, rig, rig.g->zSim[par], "z(t+1)", at);
      Expect(st.drawn, rig, rig.g->zGrid[par], "drawn", at);
      Expect(st.foam, rig, rig.g->foam, "foam", at);
    }
  }
}

TEST(WaveKernel, FreshGridletKeepsOnlyTheRippleAndTheFoamFloor) {
  // The script's "fresh" scenario checks the numbers; here the two rules.
  auto domain = std::make_unique<WaterDomain>();
  MainMemoryHeap mem(0x400000);
    GridletRig rig(mem, *domain);
  rig.patch->ripple_type = cRWT_StrongFlowing;
  rig.patch->gizmoUV[0][0] = Vector2(3.0f, 1.2f);
  rig.patch->gizmoUV[0][1] = Vector2(11.5f, 1.3f);
  rig.patch->gizmoUV[1][0] = Vector2(2.5f, 1.25f);
  rig.patch->gizmoUV[1][1] = Vector2(12.0f, 1.35f);
  for (auto& row : rig.patch->foam_min)
    for (auto& f : row) f = 51;  // 0.2
  // The stale values lie outside the bounds checked below: 0.3 is above 0.06 and -0.2 is below 0,
  // so a leak of either level would show.
  rig.Fill(rig.g->zSim[0], 0.3f);  // stale fields from an earlier binding
  rig.Fill(rig.g->zSim[1], -0.2f);
  rig.Fill(rig.g->foam, 7.0f);
  rig.g->ellapsedFramesSinceBind = 0;
  bool anyRipple = false;
  for (unsigned s = 1; s <= 2; ++s) {
    domain->iSimulationFrame = s;
    rig.g->Simulate(1.0f / 30.0f);
    const int par = domain->SimParity();
    // Only interior samples are checked; the outer ring has no neighbours here and is held as a
    // fixed edge.
    for (int j = 1; j < 7; ++j) {
      for (int i = 1; i < 7; ++i) {
        const float z = rig.At(rig.g->zSim[par], j, i);
        EXPECT_GE(z, 0.0f);  // the ripple term alone is never negative
        EXPECT_LE(z, 0.06f);
        anyRipple |= z > 0.0f;
        EXPECT_FLOAT_EQ(rig.At(rig.g->foam, j, i), 0.2f);
      }
    }
  }
  // An all-zero field would also pass the bounds above, so at least one sample must have risen.
  EXPECT_TRUE(anyRipple);
}

TEST(WaveKernel, StillWaterStaysAtRest) {
  // Flat rest heights, no swell, the ripple ribbon away from every sample.
  auto domain = std::make_unique<WaterDomain>();
  MainMemoryHeap mem(0x400000);
    GridletRig rig(mem, *domain);
  rig.Fill(rig.g->zNominal, 1.5f);
  for (unsigned s = 1; s <= 10; ++s) {
    domain->iSimulationFrame = s;
    rig.g->Simulate(1.0f / 30.0f);
    const int par = domain->SimParity();
    for (int j = 0; j < 8; ++j) {
      for (int i = 0; i < 8; ++i) {
        // Exact comparison is intended: zSim holds the displacement from rest, which stays zero,
        // while zGrid holds the height drawn, here the rest height of 1.5.
        ASSERT_EQ(rig.At(rig.g->zSim[par], j, i), 0.0f);
        ASSERT_EQ(rig.At(rig.g->zGrid[par], j, i), 1.5f);
        ASSERT_EQ(rig.At(rig.g->foam, j, i), 0.0f);
      }
    }
  }
}

TEST(WaveKernel, CrestFoamOnlyWhereTheThresholdIsBelowTheSwell) {
  struct Case {
    uint8_t type;
    bool crestFoam;
  };
  // Full swell (5): type 0's threshold 10 is never reached, type 2's 0.7 is.
  for (const Case c : {Case{cRWT_GentleFlat, false}, Case{cRWT_Type7, true}, Case{cRWT_MediumFlowing, true}}) {
    auto domain = std::make_unique<WaterDomain>();
    MainMemoryHeap mem(0x400000);
    GridletRig rig(mem, *domain);
    rig.patch->ripple_type = c.type;
    for (auto& row : rig.patch->pw_amplitude)
      for (auto& a : row) a = 255;
    rig.patch->pw_M_X = 4096;
    rig.patch->gizmoUV[0][1] = Vector2(1.0f, 0.0f);  // one swell crest across the patch
    rig.patch->gizmoUV[1][1] = Vector2(1.0f, 0.0f);
    // Largest foam over all samples and steps, since the crest may meet a sample in only some of
    // them.
    float most = 0.0f;
    for (unsigned s = 1; s <= 40; ++s) {
      domain->iSimulationFrame = s;
      // Moves the phase from 0.025 to 1.0 over the forty steps, so the swell is tried at many
      // positions.
      domain->proc_wave_state[0].phase = 0.025f * float(s);
      // Keep the field flat so that only the crest rule can make foam.
      rig.Fill(rig.g->zSim[0], 0.0f);
      rig.Fill(rig.g->zSim[1], 0.0f);
      rig.g->Simulate(1.0f / 30.0f);
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) most = std::max(most, rig.At(rig.g->foam, j, i));
    }
    EXPECT_EQ(most > 0.0f, c.crestFoam) << "type " << int(c.type) << " most " << most;
  }
}

TEST(WaveKernel, SnakePolynomialIsNotTheSine) {
  // WaveFrac(128.75) is 0.75, an angle of 3 pi / 2, where a sine would give -1.
  EXPECT_NEAR(SnakePolynomial(2.0f * 3.14159265f * WaveFrac(128.75f)), -0.604f, 0.001f);
  EXPECT_NEAR(SnakePolynomial(3.14159265f * 0.5f), 1.0f, 1e-4f);
  // The fraction keeps its sign; a floor-based one would give 0.75.
  EXPECT_FLOAT_EQ(WaveFrac(-1.25f), -0.25f);
  // Floats near 1e9 are 64 apart, so no fraction is left.
  EXPECT_EQ(WaveFrac(1e9f), 0.0f);
}

// A sample's new level with its right neighbour of the same or another LOD.
TEST(WaveKernel, SidesWithoutASameLodNeighbourAreFixedEdges) {
  struct Case {
    uint32_t rightCode;
    bool fixed;
  };
  for (const Case c : {Case{Gridlet::cTC_Equal, false}, Case{Gridlet::cTC_Lower, true},
                       Case{Gridlet::cTC_Higher, true}, Case{Gridlet::cTC_None, true}}) {
    auto domain = std::make_unique<WaterDomain>();
    MainMemoryHeap mem(0x400000);
    GridletRig a(mem, *domain), b(mem, *domain);
    a.Fill(a.g->zNominal, 2.0f);
    if (c.rightCode != Gridlet::cTC_None) WaveRigs::LinkLeftRight(a, b, c.rightCode);
    // z(t) of b's first column (parity 1: z(t) in zSim(0)).
    for (int j = 0; j < 8; ++j) b.At(b.g->zSim[0], j, 0) = 0.5f;
    domain->iSimulationFrame = 1;
    // Only a is stepped; b just supplies the 0.5 that a may read across the shared side.
    a.g->Simulate(1.0f / 30.0f);
    const float c2 = std::pow(1.0f / 30.0f, 2.0f);
    // Rows 0 and 7 are left out because their missing vertical neighbours fix them whatever the
    // right side is.
    for (int j = 1; j < 7; ++j) {
      const float z = a.At(a.g->zSim[1], j, 7);
      if (c.fixed) {
        EXPECT_EQ(z, 0.0f) << "code " << c.rightCode;
        EXPECT_EQ(a.At(a.g->zGrid[1], j, 7), 2.0f);
      } else {
        // With a flat, only the right neighbour contributes: 0.994 x 0.001111 x 0.5 is about
        // 0.000552.
        EXPECT_NEAR(z, 0.994f * c2 * 0.5f, 1e-7f) << "row " << j;  // type 0 damping * c^2 * R
      }
      // One step carries a disturbance one sample at most, so column 6 is still at rest.
      EXPECT_EQ(a.At(a.g->zSim[1], j, 6), 0.0f);
    }
    // Column 0 has no left neighbour: always fixed.
    EXPECT_EQ(a.At(a.g->zSim[1], 3, 0), 0.0f);
  }
}

}  // namespace
