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
// 7.3 km from the start, beyond what a course's terrain covers. JUNGLE
// (track 4) has its own: its start riders stand on the east bank's top
// (3 m up) of the start reach, facing west over the river, its finish
// riders on the same bank by the finish line, facing away from the water
// (assets/courses/jungle.course). HAWAII (track 6) keeps its original
// start places' side and facing, 6 m further back on the start reach's
// west beach (1.5 m up), and its finish riders stand on the east beach by
// the finish line, facing away from the water (assets/courses/
// hawaii.course). ATLANTIS (track 7) descends from start to finish: its
// start riders stand on the harbour's east quay facing west over the
// water, its finish riders on the abyss floor's quay 310 m below, facing
// away from the water (assets/courses/atlantis.course).
const LevelPresCamInfo kCamInfo[9] = {
    {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f}},
    {{{200.0f, 28.0f, 3.0f}, {203.2f, 28.0f, 3.0f}}, {-143.0f, -143.0f},
     {{180.0f, 28.0f, 3.0f}, {183.2f, 28.0f, 3.0f}}, {180.0f, 180.0f}},
    {{{-54.817f, 9.393f, 3.043f}, {-54.773f, 5.884f, 3.043f}}, {-90.0f, -90.0f},
     {{54.817f, 58.5f, 3.043f}, {54.986f, 62.0f, 3.043f}}, {-97.5f, -97.5f}},
    {{{-64.626f, -4.508f, 3.05f}, {-64.827f, -8.01f, 3.05f}}, {-98.0f, -98.0f},
     {{64.626f, 58.5f, 3.05f}, {64.757f, 62.0f, 3.05f}}, {-93.5f, -93.5f}},
    {{{30.273f, -1.897f, 3.0f}, {30.474f, 1.606f, 3.0f}}, {82.0f, 82.0f},
     {{30.3f, 58.5f, 3.0f}, {30.5f, 62.0f, 3.0f}}, {-98.0f, -98.0f}},
    // ARCTIC (track 5): its own places on the station's reach (assets/
    // courses/arctic.course), the start pair on the north ledge facing south
    // over the water, the finish pair on the south ledge facing south, the
    // water behind them (the original places lie under the water or 5.8 km
    // away).
    {{{30.0f, 46.0f, 3.0f}, {33.5f, 46.0f, 3.0f}}, {180.0f, 180.0f},
     {{14.0f, -46.0f, 3.0f}, {17.5f, -46.0f, 3.0f}}, {180.0f, 180.0f}},
    {{{-30.584f, -8.426f, 1.5f}, {-31.028f, -11.906f, 1.5f}}, {-90.0f, -90.0f},
     {{30.6f, 58.5f, 1.5f}, {30.8f, 62.0f, 1.5f}}, {-98.0f, -98.0f}},
    {{{46.0f, 12.0f, 3.0f}, {46.0f, 8.5f, 3.0f}}, {90.0f, 90.0f},
     {{762.237f, 136.695f, -307.0f}, {765.368f, 138.26f, -307.0f}}, {-153.5f, -153.5f}},
    // CITY (track 8): the original start places, on the harbour reach's
    // east quay (assets/courses/city.course); the finish pair on the west
    // quay by the finish line, facing west, the water behind them (the
    // original finish places lie 4.8 km away).
    {{{39.88f, 1.478f, 3.178f}, {39.836f, 4.987f, 3.178f}}, {86.0f, 86.0f},
     {{-40.0f, 58.5f, 3.178f}, {-40.0f, 62.0f, 3.178f}}, {90.0f, 90.0f}},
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
