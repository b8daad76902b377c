// Baselines for the math library's hot paths: matrix products (scalar and
// vector-unit forms), box transforms and clip tests, and patch evaluation.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/Math/KyrMath.h"

using namespace KyrMath;

namespace {

Matrix44 RandomMatrix(std::mt19937& g) {
  std::uniform_real_distribution<float> d(-2, 2);
  Matrix44 m;
  for (auto& row : m.m)
    for (float& v : row) v = d(g);
  return m;
}

std::vector<Box3> RandomBoxes(int n) {
  std::mt19937 g(7);
  std::uniform_real_distribution<float> c(-300, 300), depth(-50, 900), s(0.5f, 40);
  std::vector<Box3> boxes(n);
  for (auto& b : boxes) {
    const Vector3 lo(c(g), c(g), depth(g));
    b = Box3(lo, lo + Vector3(s(g), s(g), s(g)));
  }
  return boxes;
}

void BM_Matrix44Product(benchmark::State& state) {
  std::mt19937 g(1);
  Matrix44 a = RandomMatrix(g), b = RandomMatrix(g);
  for (auto _ : state) {
    Matrix44 r = a * b;
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Matrix44Product);

void BM_HwMul_M44(benchmark::State& state) {
  std::mt19937 g(1);
  Matrix44 a = RandomMatrix(g), b = RandomMatrix(g), r;
  for (auto _ : state) {
    Matrix44::HwMul_M44(&r, &a, &b);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HwMul_M44);

void BM_HwMul_M44_N(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  std::mt19937 g(1);
  Matrix44 a = RandomMatrix(g);
  std::vector<Matrix44> b(n), r(n);
  for (auto& m : b) m = RandomMatrix(g);
  for (auto _ : state) {
    Matrix44::HwMul_M44_N(r.data(), &a, b.data(), n);
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HwMul_M44_N)->Arg(32);

void BM_Matrix43Product(benchmark::State& state) {
  Matrix43 a(Matrix33::RXYZ(Vector3(0.1f, 0.2f, 0.3f))), b(Matrix33::RZ(0.7f));
  a.SetTranslation(Vector3(1, 2, 3));
  for (auto _ : state) {
    Matrix43 r = a * b;
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Matrix43Product);

// Culling a set of boxes against a camera clip matrix.
void BM_BoxClip_HwClipTest2(benchmark::State& state) {
  const auto boxes = RandomBoxes(1024);
  const Matrix44 clip = Matrix44(Matrix43::Trx(Vector3(0, 0, 10))) * Matrix44::ClipMTX(1.2f, 1, 800);
  alignas(16) Vector4 corners[8];
  for (auto _ : state) {
    int visible = 0;
    for (const Box3& b : boxes) {
      for (int k = 0; k < 8; ++k) corners[k] = Vector4(BoxCorner(b, k));
      visible += clip.HwClipTest2(corners, 8) != 2;
    }
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * boxes.size());
}
BENCHMARK(BM_BoxClip_HwClipTest2);

void BM_BoxClip_ClipJudgementAND(benchmark::State& state) {
  const auto boxes = RandomBoxes(1024);
  const Matrix44 clip = Matrix44(Matrix43::Trx(Vector3(0, 0, 10))) * Matrix44::ClipMTX(1.2f, 1, 800);
  for (auto _ : state) {
    int visible = 0;
    for (const Box3& b : boxes) visible += clip.ClipJudgementAND(b) == 0;
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * boxes.size());
}
BENCHMARK(BM_BoxClip_ClipJudgementAND);

void BM_HwBoxTransform(benchmark::State& state) {
  const auto boxes = RandomBoxes(1024);
  Matrix44 m(Matrix33::RXYZ(Vector3(0.3f, -0.2f, 1.1f)));
  m.SetTranslation(Vector3(5, 6, 7));
  Box3 out;
  for (auto _ : state) {
    for (const Box3& b : boxes) {
      Matrix44::HwBoxTransform(m, b, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * boxes.size());
}
BENCHMARK(BM_HwBoxTransform);

void BM_QuadPatchInterpolate(benchmark::State& state) {
  QuadPatch p;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) p.net[i][j] = Vector3(float(j) * 8, float(i) * 8, float((i * 5 + j * 3) % 7));
  float u = 0.0f;
  for (auto _ : state) {
    Vector3 r = p.Interpolate(u, 1.0f - u);
    benchmark::DoNotOptimize(r);
    u += 0.001f;
    if (u > 1.0f) u = 0.0f;
  }
}
BENCHMARK(BM_QuadPatchInterpolate);

void BM_QuadPatchMesh16x16(benchmark::State& state) {
  QuadPatch p;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) p.net[i][j] = Vector3(float(j) * 8, float(i) * 8, float((i * 5 + j * 3) % 7));
  std::vector<Vector2> xy(16 * 16);
  std::vector<float> z(16 * 16);
  for (auto _ : state) {
    p.GetMeshPointsXY_Z(16, 16, xy.data(), 16 * sizeof(Vector2), z.data(), 16 * sizeof(float));
    benchmark::DoNotOptimize(xy.data());
    benchmark::DoNotOptimize(z.data());
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_QuadPatchMesh16x16);

}  // namespace

BENCHMARK_MAIN();
