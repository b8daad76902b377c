#include "common/KyrEngine/Microcode/Vu1Kit.h"

#include "platform/diag/Diag.h"
#include "platform/vif/Vif.h"

namespace KyrEngine::Vu1 {
namespace {
alignas(16) Qword gAside[1024];
}

bool SetupFrame(Unit& vu, uint32_t inQwords, uint32_t outOffset, uint32_t outQwords, uint32_t minOut, Frame& f,
                const char* routine) {
  const uint32_t mem = vu.DataQwords();
  const uint32_t top = vu.vi[1] & (mem - 1);
  const uint32_t ofst = Host::Vif::Vif1().Read(Host::Vif::kOfst);
  uint32_t end = ofst ? top + ofst : mem;
  if (end > mem) end = mem;
  f.top = top;
  if (inQwords > end - top) {
    Host::Diag::Report("vu1", "%s: an input of %u qwords at %u does not fit its buffer (ends at %u); nothing sent",
                       routine, inQwords, top, end);
    return false;
  }
  f.in = vu.Data() + top;
  f.outEnd = end;
  uint32_t begin = top + outOffset;
  if (begin < top + inQwords) begin = top + inQwords;
  if (begin > end || end - begin < outQwords) {
    // Build the output over the input buffer: keep the input aside.
    std::memcpy(static_cast<void*>(gAside), f.in, size_t(inQwords) * 16);
    f.in = gAside;
    begin = top;
  }
  if (end - begin < minOut) {
    Host::Diag::Report("vu1", "%s: no room for the output in a buffer of %u qwords; nothing sent", routine,
                       end - top);
    return false;
  }
  f.outBegin = begin;
  return true;
}

void CompressedModelMatrix(const Unit& vu, Qword C[4]) {
  const Qword* M = &vu.Mem(kModelMtx);
  const Qword& s = vu.Mem(kScale);
  const Qword& o = vu.Mem(kOffset);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) C[r].f[k] = Sat(M[r].f[k] * s.f[r]);
  V4 t = Xform(M, o.f[0], o.f[1], o.f[2], o.f[3]);
  std::memcpy(C[3].f, &t, 16);
}

}  // namespace KyrEngine::Vu1
