// The vector-unit matrix routines. On the console they run on VU0 in macro
// mode; here the same steps run on SSE registers: the matrix stays in four
// registers, each vector is one multiply and three adds of whole rows by a
// broadcast component, in the order of the scalar Matrix44 * Vector4, so the
// results equal the scalar forms exactly (no fused multiply-add).
#include <xmmintrin.h>

#include "common/Math/Matrix.h"

namespace KyrMath {

namespace {

struct Rows {
  __m128 r0, r1, r2, r3;
};

inline Rows LoadRows(const Matrix44* M) {
  const float* p = &M->m[0][0];
  return Rows{_mm_load_ps(p), _mm_load_ps(p + 4), _mm_load_ps(p + 8), _mm_load_ps(p + 12)};
}

// M[0] v.x + M[1] v.y + M[2] v.z + M[3] v.w, summed left to right.
inline __m128 Transform(const Rows& M, __m128 v) {
  __m128 acc = _mm_mul_ps(M.r0, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)));
  acc = _mm_add_ps(acc, _mm_mul_ps(M.r1, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
  acc = _mm_add_ps(acc, _mm_mul_ps(M.r2, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
  acc = _mm_add_ps(acc, _mm_mul_ps(M.r3, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))));
  return acc;
}

// The clip judgement of (x, y, z) against |w|: 1 +x, 2 -x, 4 +y, 8 -y,
// 16 +z, 32 -z (strict comparisons; NaN judges inside).
inline int ClipFlags(__m128 v) {
  const __m128 w = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 absW = _mm_andnot_ps(_mm_set1_ps(-0.0f), w);
  const __m128 negAbsW = _mm_xor_ps(absW, _mm_set1_ps(-0.0f));
  const int gt = _mm_movemask_ps(_mm_cmpgt_ps(v, absW));
  const int lt = _mm_movemask_ps(_mm_cmplt_ps(v, negAbsW));
  return (gt & 1) | ((lt & 1) << 1) | ((gt & 2) << 1) | ((lt & 2) << 2) | ((gt & 4) << 2) |
         ((lt & 4) << 3);
}

}  // namespace

void Matrix44::HwMul_M44(Matrix44* R, const Matrix44* A, const Matrix44* B) {
  // A is held in registers before anything is written, and each row of B is
  // read before the same row of R is written: R may be A or B.
  const Rows a = LoadRows(A);
  for (int k = 0; k < 4; ++k) {
    const __m128 row = _mm_load_ps(B->m[k]);
    _mm_store_ps(R->m[k], Transform(a, row));
  }
}

void Matrix44::HwMul_M44_N(Matrix44* R, const Matrix44* A, const Matrix44* B, unsigned N) {
  const Rows a = LoadRows(A);
  const float* src = &B->m[0][0];
  float* dst = &R->m[0][0];
  for (unsigned k = 0; k < 4u * N; ++k) _mm_store_ps(dst + 4 * k, Transform(a, _mm_load_ps(src + 4 * k)));
}

void Matrix44::HwTransform(Vector4* R, const Matrix44* M, const Vector4* V, unsigned N) {
  const Rows m = LoadRows(M);
  for (unsigned k = 0; k < N; ++k) _mm_store_ps(&R[k].x, Transform(m, _mm_load_ps(&V[k].x)));
}

void Matrix44::HwBounds(Vector4* R, const Matrix44* M, const Vector4* V, unsigned N) {
  if (N == 0) return;
  const Rows m = LoadRows(M);
  __m128 lo = Transform(m, _mm_load_ps(&V[0].x));
  __m128 hi = lo;
  for (unsigned k = 1; k < N; ++k) {
    const __m128 p = Transform(m, _mm_load_ps(&V[k].x));
    lo = _mm_min_ps(lo, p);
    hi = _mm_max_ps(hi, p);
  }
  _mm_store_ps(&R[0].x, lo);
  _mm_store_ps(&R[1].x, hi);
}

void Matrix44::HwBoxTransform(const Matrix44& M, const Box3& in, Box3& out) {
  const Rows m = LoadRows(&M);
  const Vector3 mn = in.mn, mx = in.mx;  // read before out (which may be in) is written
  __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
  for (int k = 0; k < 8; ++k) {
    const __m128 corner = _mm_setr_ps((k & 1) ? mx.x : mn.x, (k & 2) ? mx.y : mn.y, (k & 4) ? mx.z : mn.z, 1.0f);
    const __m128 p = Transform(m, corner);
    if (k == 0) {
      lo = hi = p;
    } else {
      lo = _mm_min_ps(lo, p);
      hi = _mm_max_ps(hi, p);
    }
  }
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  out.mn = Vector3(l[0], l[1], l[2]);
  out.mx = Vector3(h[0], h[1], h[2]);
}

int Matrix44::HwClipTest(const Vector4* V, unsigned N) const {
  const Rows m = LoadRows(this);
  for (unsigned k = 0; k < N; ++k) {
    const int f = ClipFlags(Transform(m, _mm_load_ps(&V[k].x)));
    if (f) return f;
  }
  return 0;
}

int Matrix44::HwClipTest2(const Vector4* V, unsigned N) const {
  if (N == 0) return 0;
  const Rows m = LoadRows(this);
  int mask = ClipFlags(Transform(m, _mm_load_ps(&V[0].x)));
  for (unsigned k = 1; k < N; ++k) {
    const int f = ClipFlags(Transform(m, _mm_load_ps(&V[k].x)));
    if (f) {
      mask &= f;
      if (!mask) return 1;
    } else if (mask) {
      return 1;
    }
  }
  return mask ? 2 : 0;
}

}  // namespace KyrMath
