#include "common/Animation/AnimLib/AnimStack.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"

using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace {

Vector3 Blend(const Vector3& a, const Vector3& b, float f) { return a * (1.0f - f) + b * f; }

Vector3 ReadVector3(const uint8_t* p) {
  float v[3];
  std::memcpy(v, p, sizeof v);
  return Vector3(v[0], v[1], v[2]);
}

Quaternion ReadBone(const uint8_t* frame, const KyrEngine::ZAniHeader& h, int i) {
  if (h.Is16Bit()) {
    int16_t q[4];
    std::memcpy(q, frame + 40 + 8 * i, sizeof q);
    return Quaternion(q[0] / 32767.0f, q[1] / 32767.0f, q[2] / 32767.0f, q[3] / 32767.0f);
  }
  int8_t q[4];
  std::memcpy(q, frame + 28 + 4 * i, sizeof q);
  return Quaternion(q[0] / 127.0f, q[1] / 127.0f, q[2] / 127.0f, q[3] / 127.0f);
}

}  // namespace

bool AnimStack::Full(const char* op) const {
  if (m_Count < m_MaxElements) return false;
  KyrCore::zprintf("<< err AnimStack::%s: the stack holds %d poses already\n", op, m_Count);
  return true;
}

AnimStackElement* AnimStack::PushFramePair(Ani* ani, float t, int fromFrame, int toFrame) {
  if (Full("PushFramePair")) return nullptr;
  const KyrEngine::ZAniHeader* h = ani ? ani->data.get() : nullptr;
  if (!h) {
    KyrCore::zprintf("<< err AnimStack::PushFramePair: no clip\n");
    return nullptr;
  }
  const int n = h->NumFrames();
  const int nb = h->numBones;
  if (n <= 0 || nb > AnimStackElement::cMaxBones) {
    KyrCore::zprintf("<< err AnimStack::PushFramePair: a clip of %d frames and %d bones is not played\n", n, nb);
    return nullptr;
  }
  if (fromFrame < 0) fromFrame = 0;
  if (toFrame < 0) toFrame = n - 1;
  if (fromFrame >= n || toFrame >= n) {
    KyrCore::zprintf("<< err AnimStack::PushFramePair: frames %d to %d of a clip of %d\n", fromFrame, toFrame, n);
    return nullptr;
  }
  const float pos = static_cast<float>(fromFrame) + static_cast<float>(toFrame - fromFrame) * t;
  int b = static_cast<int>(pos + 0.999f);
  int a = b - 1 > fromFrame ? b - 1 : fromFrame;
  // A fraction outside [0, 1] would leave the clip: keep both frames in it.
  if (b < 0) b = 0;
  if (b > n - 1) b = n - 1;
  if (a < 0) a = 0;
  if (a > n - 1) a = n - 1;
  const float u = pos - static_cast<float>(a);
  const uint8_t* A = h->Frame(a);
  const uint8_t* B = h->Frame(b);

  AnimStackElement& e = m_Elements[m_Count];
  e.m_NumMarkers = 1;
  e.m_RootOffset = Blend(ReadVector3(A), ReadVector3(B), u);
  e.m_Markers[0] = Blend(ReadVector3(A + 12), ReadVector3(B + 12), u);
  e.m_NumBones = nb;
  for (int i = 0; i < nb; ++i) {
    const Quaternion qA = ReadBone(A, *h, i), qB = ReadBone(B, *h, i);
    if (t == 0.0f)
      e.m_BoneQuats[i] = qA;
    else if (t == 1.0f)
      e.m_BoneQuats[i] = qB;
    else
      e.m_BoneQuats[i] = Quaternion::Slerp(qA, qB, u);
  }
  ++m_Count;
  return &e;
}

AnimStackElement* AnimStack::PushRotationPair(Quaternion* q1, Quaternion* q2, int numBones, Vector3* m1, Vector3* m2,
                                              int numMarkers, Vector3& r1, Vector3& r2, float t) {
  if (Full("PushRotationPair")) return nullptr;
  if (numBones < 0 || numBones > AnimStackElement::cMaxBones || numMarkers < 0 ||
      numMarkers > AnimStackElement::cMaxMarkers) {
    KyrCore::zprintf("<< err AnimStack::PushRotationPair: %d bones, %d markers\n", numBones, numMarkers);
    return nullptr;
  }
  AnimStackElement& e = m_Elements[m_Count];
  e.m_RootOffset = Blend(r1, r2, t);
  e.m_NumMarkers = numMarkers;
  for (int k = 0; k < numMarkers; ++k) e.m_Markers[k] = Blend(m1[k], m2[k], t);
  e.m_NumBones = numBones;
  for (int i = 0; i < numBones; ++i) e.m_BoneQuats[i] = Quaternion::Slerp(q1[i], q2[i], t);
  ++m_Count;
  return &e;
}

int AnimStack::PushStackElement(AnimStackElement& s) {
  if (Full("PushStackElement")) return -1;
  AnimStackElement& e = m_Elements[m_Count];
  if (&e != &s) std::memcpy(static_cast<void*>(&e), &s, sizeof e);
  return ++m_Count;
}

AnimStackElement* AnimStack::Interpolate(float t) {
  if (m_Count < 2) {
    KyrCore::zprintf("<< err AnimStack::Interpolate: %d poses on the stack\n", m_Count);
    return nullptr;
  }
  AnimStackElement& T = m_Elements[m_Count - 1];
  AnimStackElement& L = m_Elements[m_Count - 2];
  L.m_NumMarkers = T.m_NumMarkers < L.m_NumMarkers ? T.m_NumMarkers : L.m_NumMarkers;
  L.m_RootOffset = Blend(T.m_RootOffset, L.m_RootOffset, t);
  for (int k = 0; k < L.m_NumMarkers && k < AnimStackElement::cMaxMarkers; ++k)
    L.m_Markers[k] = Blend(T.m_Markers[k], L.m_Markers[k], t);
  L.m_NumBones = T.m_NumBones < L.m_NumBones ? T.m_NumBones : L.m_NumBones;
  for (int i = 0; i < L.m_NumBones && i < AnimStackElement::cMaxBones; ++i) {
    if (t == 0.0f)
      L.m_BoneQuats[i] = T.m_BoneQuats[i];
    else if (t != 1.0f)
      L.m_BoneQuats[i] = Quaternion::Slerp(T.m_BoneQuats[i], L.m_BoneQuats[i], t);
  }
  --m_Count;
  return &L;
}

bool AnimStack::Top(AnimStackElement*& top) {
  if (m_Count <= 0) return false;
  top = &m_Elements[m_Count - 1];
  return true;
}

bool AnimStack::Pop(AnimStackElement*& top) {
  if (m_Count <= 0) return false;
  --m_Count;
  top = &m_Elements[m_Count];
  return true;
}

bool AnimStack::GetAt(int index, AnimStackElement*& elt) {
  if (index < 0 || index >= m_Count) return false;
  elt = &m_Elements[index];
  return true;
}
