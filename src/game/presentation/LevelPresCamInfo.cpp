#include "game/presentation/LevelPresCamInfo.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// LAKE (track 1) is the sample disc's own course: its riders stand on the
// south bank's top beside the start and finish lines (assets/courses/
// lake.course, whose taunt shots frame these places). SWAMP (track 2) and
// CANYON (track 3) keep their original start places, on the west side of
// the start reach, and their finish riders stand on its east side by the
// finish line, turned round to face away from the water (assets/courses/
// swamp.course, canyon.course): the original finish places lie 5.7 and
// 7.3 km from the start, beyond what a course's terrain covers. ATLANTIS
// (track 7) descends from start to finish: its start riders stand on the
// harbour's east quay facing west over the water, its finish riders on the
// abyss floor's quay 310 m below, facing away from the water (assets/
// courses/atlantis.course). The other tracks' rows keep the places of their
// original courses.
const LevelPresCamInfo kCamInfo[9] = {
    {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f}},
    {{{200.0f, 28.0f, 3.0f}, {203.2f, 28.0f, 3.0f}}, {-143.0f, -143.0f},
     {{180.0f, 28.0f, 3.0f}, {183.2f, 28.0f, 3.0f}}, {180.0f, 180.0f}},
    {{{-54.817f, 9.393f, 3.043f}, {-54.773f, 5.884f, 3.043f}}, {-90.0f, -90.0f},
     {{54.817f, 58.5f, 3.043f}, {54.986f, 62.0f, 3.043f}}, {-97.5f, -97.5f}},
    {{{-64.626f, -4.508f, 3.05f}, {-64.827f, -8.01f, 3.05f}}, {-98.0f, -98.0f},
     {{64.626f, 58.5f, 3.05f}, {64.757f, 62.0f, 3.05f}}, {-93.5f, -93.5f}},
    {{{24.273f, -1.897f, -27.65f}, {24.474f, 1.606f, -27.65f}}, {82.0f, 82.0f},
     {{-3182.114f, 1912.306f, -959.643f}, {-3180.589f, 1915.468f, -959.643f}}, {59.5f, 59.5f}},
    {{{-89.162f, -9.785f, -29.916f}, {-87.835f, -13.033f, -29.916f}}, {-72.5f, -72.5f},
     {{4775.534f, 3340.071f, -754.432f}, {4772.458f, 3341.76f, -754.432f}}, {146.5f, 146.5f}},
    {{{-24.584f, -8.426f, -0.64f}, {-25.028f, -11.906f, -0.64f}}, {-90.0f, -90.0f},
     {{-2505.295f, 873.301f, -940.801f}, {-2504.024f, 870.031f, -940.801f}}, {-73.5f, -73.5f}},
    {{{46.0f, 12.0f, 3.0f}, {46.0f, 8.5f, 3.0f}}, {90.0f, 90.0f},
     {{762.237f, 136.695f, -307.0f}, {765.368f, 138.26f, -307.0f}}, {-153.5f, -153.5f}},
    {{{39.88f, 1.478f, 3.178f}, {39.836f, 4.987f, 3.178f}}, {86.0f, 86.0f},
     {{-1163.852f, 4611.289f, -741.869f}, {-1165.974f, 4614.082f, -741.869f}}, {122.5f, 122.5f}},
};

}  // namespace

const LevelPresCamInfo& GetLevelPresCamInfo(int trackId) { return kCamInfo[trackId >= 1 && trackId <= 8 ? trackId : 0]; }

KyrMath::Matrix44 PlaceMatrix(const KyrMath::Vector3& pos, float angleDegrees) {
  KyrMath::Matrix44 m(KyrMath::Matrix33::RZ(angleDegrees * 2.0f * kPi / 360.0f));
  m.m[3][0] = pos.x;
  m.m[3][1] = pos.y;
  m.m[3][2] = pos.z;
  return m;
}
