#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/KyrEngine/Camera.h"
#include "coursebuild/CourseBuild.h"
#include "game/presentation/LevelPresCamInfo.h"
#include "game/presentation/PresentationCameraMan.h"
#include "game/presentation/tests/CamTestKit.h"
#include "support/TestPaths.h"

using KyrMath::Vector3;

namespace {

// The shots of a built course as the world loader hands them over: per
// shot the images of its ".INL" files in order, in word-aligned storage.
struct BuiltShots {
  std::vector<CamTest::Path> paths;
  std::vector<std::vector<void*>> lists;
  std::vector<CamShotGroup> groups;

  // The files "<NAME>_<shot>_<k>.INL" of each shot named.
  BuiltShots(const std::vector<CourseBuild::Output>& files, const std::string& name,
             const std::vector<std::string>& shots) {
    paths.reserve(files.size());
    for (const std::string& shot : shots) {
      lists.emplace_back();
      for (int k = 0;; ++k) {
        const std::string want = name + "_" + shot + "_" + std::to_string(k) + ".INL";
        const CourseBuild::Output* o = nullptr;
        for (const auto& f : files)
          if (f.name == want) o = &f;
        if (!o) break;
        CamTest::Path p;
        p.words.resize((o->bytes.size() + 3) / 4);
        std::memcpy(p.words.data(), o->bytes.data(), o->bytes.size());
        paths.push_back(std::move(p));
        lists.back().push_back(paths.back().data());
      }
    }
    for (auto& l : lists) groups.push_back(CamShotGroup{l.data(), int32_t(l.size())});
  }
};

bool Build(const std::string& text, const std::string& file, CourseBuild::CourseDesc* d,
           std::vector<CourseBuild::Output>* files) {
  std::string error;
  if (!CourseBuild::Parse(text, file, d, &error) || !CourseBuild::Build(*d, files, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return true;
}

float Distance(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A course with two dock shots: one path with three keys (turning and
// closing in), one of two paths.
const char* const kDock =
    "name DOCK\nfrontend\nbounds 0 0 128 128\nwater 0 0 0 128 128 16\nwidth 20\nshore 2\n"
    "centre 32 32\ncentre 96 32\ncentre 64 96\n"
    "camera MasterShot\n"
    "key 0 20 20 4 24 26 1\n"
    "key 1 30 22 3 26 28 1.5\n"
    "key 2.5 28 34 2 24 30 1\n"
    "camera Generic\n"
    "key 0 60 60 3 64 64 1\n"
    "key 1 62 60 3 64 64 1\n"
    "camera Generic\n"
    "key 0 70 70 5 66 66 2\n"
    "key 1 70 66 5 66 66 2\n";

}  // namespace

// Camera paths written by the course builder and played by a shot: at each
// key's frame the driven camera's eye is the key's eye and the point the
// key's distance ahead of it the key's look point, within 1 mm; a shot of
// two paths plays the second from its first key after the first.
TEST(CamPathFile, WrittenPathsPlayThroughTheirKeys) {
  CamTest::Clock clock;
  CourseBuild::CourseDesc d;
  std::vector<CourseBuild::Output> files;
  ASSERT_TRUE(Build(kDock, "dock.course", &d, &files));
  BuiltShots built(files, "DOCK", {"MasterShot", "Generic"});
  ASSERT_EQ(built.lists[0].size(), 1u);
  ASSERT_EQ(built.lists[1].size(), 2u);

  CamTest::Heap heap;
  PresCamDef* defs[2];
  for (int s = 0; s < 2; ++s)
    defs[s] = KyrCore::NewAligned<PresCamDef>(&heap, heap, s, PresCamDef::cRandomAccess, &built.groups[size_t(s)]);
  PresentationCameraMan man(heap, defs, 2);
  KyrEngine::EssentialCamera cam(640.0f, 1.0f, 1000.0f, 2048.0f, 2048.0f);
  man.InitCamToModify(&cam);

  struct Seen {
    Vector3 eye, back;
  };
  // Plays a shot (staying on the path: the last frame is shown paused)
  // and gives the camera after each step.
  auto play = [&](int shot, bool stay, int steps) {
    EXPECT_TRUE(man.CutToCam(shot, stay));
    std::vector<Seen> seen;
    for (int i = 0; i < steps; ++i) {
      man.Process();
      const PresCamDef& def = *defs[shot];
      seen.push_back({cam.position, def.camMtx.Row(2)});
    }
    return seen;
  };
  auto expectKey = [](const Seen& s, const CourseBuild::CameraKey& k) {
    const Vector3 eye(k.x, k.y, k.z), look(k.lx, k.ly, k.lz);
    EXPECT_LT(Distance(s.eye, eye), 1e-3f);
    const Vector3 ahead = s.eye - s.back * Distance(eye, look);
    EXPECT_LT(Distance(ahead, look), 1e-3f);
  };

  // Frames 0..75 of the master shot; the step k + 1 shows frame k, the last
  // frame (75) is shown once play pauses on it.
  const std::vector<Seen> master = play(0, true, 80);
  ASSERT_TRUE(man.CamIsPaused());
  for (const CourseBuild::CameraKey& k : d.cameras[0].keys) {
    SCOPED_TRACE(k.t);
    const size_t frame = size_t(std::lround(k.t * 30.0f));
    expectKey(master[frame == 75 ? 79 : frame], k);
  }

  // The generic shot: path 0 from frame 0; where its play-head reaches its
  // last frame (30) the second path takes over from its frame 0.
  const std::vector<Seen> generic = play(1, false, 31);
  {
    SCOPED_TRACE("first path");
    expectKey(generic[0], d.cameras[1].keys[0]);
  }
  {
    SCOPED_TRACE("second path");
    expectKey(generic[30], d.cameras[2].keys[0]);
    EXPECT_EQ(man.GetActiveSubCamera(), 1);
  }
}

// The front end's ten shots as built from its description: every shot
// plays; each starts on its first key's eye and, paused at its end, stands
// on its last key's eye looking at its look point.
TEST(CamPathFile, TheFrontEndsShotsPlay) {
  CamTest::Clock clock;
  std::ifstream in(TestPaths::SourceDir() / "assets/courses/frontend.course");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CourseBuild::CourseDesc d;
  std::vector<CourseBuild::Output> files;
  ASSERT_TRUE(Build(text, "frontend.course", &d, &files));
  std::vector<std::string> names = {"MasterShot", "Generic"};
  for (int r = 1; r <= 8; ++r) names.push_back("Char" + std::to_string(r) + "Zoom");
  BuiltShots built(files, d.name, names);
  CamTest::Heap heap;
  std::vector<PresCamDef*> defs;
  for (int s = 0; s < 10; ++s)
    defs.push_back(
        KyrCore::NewAligned<PresCamDef>(&heap, heap, cMasterDockShot + s, PresCamDef::cRandomAccess, &built.groups[size_t(s)]));
  PresentationCameraMan man(heap, defs.data(), 10);
  KyrEngine::EssentialCamera cam(640.0f, 1.0f, 1000.0f, 2048.0f, 2048.0f);
  man.InitCamToModify(&cam);
  for (int s = 0; s < 10; ++s) {
    SCOPED_TRACE(names[size_t(s)]);
    const CourseBuild::Camera* c = nullptr;
    for (const auto& cc : d.cameras)
      if (cc.shot == names[size_t(s)]) c = &cc;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(man.CutToCam(cMasterDockShot + s, true));
    man.Process();
    const CourseBuild::CameraKey &first = c->keys.front(), &last = c->keys.back();
    EXPECT_LT(Distance(cam.position, Vector3(first.x, first.y, first.z)), 1e-3f);
    int steps = 0;
    while (!man.CamIsPaused() && steps++ < 1000) man.Process();
    man.Process();
    const Vector3 eye(last.x, last.y, last.z), look(last.lx, last.ly, last.lz);
    EXPECT_LT(Distance(cam.position, eye), 1e-3f);
    // The view's direction to within 0.1 milliradian (the far dock shots'
    // look points lie tens of metres off).
    const Vector3 to = (look - eye) * (1.0f / Distance(look, eye));
    const Vector3 back = defs[size_t(s)]->camMtx.Row(2);
    EXPECT_LT(Distance(to, back * -1.0f), 1e-4f);
  }
}

// A written path damaged on its way (cut short, its frame count raised) is
// refused by the shot, which then counts as absent.
TEST(CamPathFile, DamagedWrittenPathsAreRefused) {
  CourseBuild::CourseDesc d;
  std::vector<CourseBuild::Output> files;
  ASSERT_TRUE(Build(kDock, "dock.course", &d, &files));
  struct Case {
    const char* what;
    void (*damage)(CamTest::Path&);
  };
  const Case cases[] = {
      {"size word past the data", [](CamTest::Path& p) { p.anim()->fileSize -= 20; }},
      {"frame count raised", [](CamTest::Path& p) { p.anim()->nFrames += 1; }},
      {"channels unknown", [](CamTest::Path& p) { p.anim()->channels = 8; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltShots built(files, "DOCK", {"MasterShot"});
    c.damage(built.paths[0]);
    CamTest::Heap heap;
    CamTest::Log log;
    PresCamDef* def = KyrCore::NewAligned<PresCamDef>(&heap, heap, int(cMasterDockShot), PresCamDef::cRandomAccess,
                                                      &built.groups[0]);
    EXPECT_EQ(def->camAnim, nullptr);
    PresentationCameraMan man(heap, &def, 1);
    EXPECT_FALSE(man.CutToCam(cMasterDockShot, false));
    EXPECT_TRUE(log.Has("error loading camera node.\n")) << log.Text();
  }
}

// Each course's taunt shots and the track table agree: every key of each
// taunt shot looks at its rider's place (start shots 1 and 2 at the start
// places, finish shots at the finish places), from a few metres off, and
// each place stands on the course's ground.
TEST(CamPathFile, EachCoursesTauntShotsFrameTheTrackTablesRiderPlaces) {
  for (const auto& [track, file] :
       {std::pair(1, "lake.course"), std::pair(2, "swamp.course"), std::pair(3, "canyon.course"),
        std::pair(4, "jungle.course"), std::pair(5, "arctic.course"), std::pair(6, "hawaii.course"),
        std::pair(7, "atlantis.course"), std::pair(8, "city.course")}) {
    SCOPED_TRACE(file);
    std::ifstream in(TestPaths::SourceDir() / "assets/courses" / file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CourseBuild::CourseDesc d;
    std::vector<CourseBuild::Output> files;
    ASSERT_TRUE(Build(text, file, &d, &files));
    const CourseBuild::HeightField ground = CourseBuild::MakeHeightField(d);
    const LevelPresCamInfo& row = GetLevelPresCamInfo(track);
    const struct {
      const char* shot;
      Vector3 place;
    } cases[] = {{"StartTaunt01", row.preRiderPos[0]},
                 {"StartTaunt02", row.preRiderPos[1]},
                 {"FinishTaunt01", row.postRiderPos[0]},
                 {"FinishTaunt02", row.postRiderPos[1]}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.shot);
      EXPECT_NEAR(ground.Height(c.place.x, c.place.y), c.place.z, 0.2f) << "on the ground";
      const CourseBuild::Camera* cam = nullptr;
      for (const auto& cc : d.cameras)
        if (cc.shot == c.shot) cam = &cc;
      ASSERT_NE(cam, nullptr);
      for (const CourseBuild::CameraKey& k : cam->keys) {
        const Vector3 look(k.lx, k.ly, k.lz), eye(k.x, k.y, k.z);
        EXPECT_LT(Distance(Vector3(look.x, look.y, 0.0f), Vector3(c.place.x, c.place.y, 0.0f)), 0.5f);
        EXPECT_GT(look.z - c.place.z, 0.0f) << "above the rider's feet";
        EXPECT_LT(look.z - c.place.z, 2.0f) << "below the rider's head";
        const float off = Distance(eye, look);
        EXPECT_GT(off, 2.0f);
        EXPECT_LT(off, 15.0f);
      }
    }
  }
  EXPECT_EQ(&GetLevelPresCamInfo(9), &GetLevelPresCamInfo(0)) << "outside 1-8 the front end's row";
  EXPECT_EQ(GetLevelPresCamInfo(-1).preRiderPos[0].x, 0.0f);
}
