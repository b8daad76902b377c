// The level hooks: one small object per course through which course-specific
// behaviour runs once per drawn view. Of the eight courses only Atlantis
// acts: it switches its sky models by the height of the viewing camera.
//
// Who calls it: HyWorld::InitWorld makes the hook of the chosen track
// (NewLevel) from the game allocator; the world's display calls Process
// with the human player whose view is drawn next.
//
// What it owns: nothing; a hook refers to its world and lives as long as
// it. It keeps no state between calls.
//
// How it fails: a track id outside 1-8 or an allocator without room gives
// no hook (null); a player without a chase camera leaves the sky switches
// as they are.
#pragma once

namespace KyrCore {
class ZAllocator;
}
class HumanPlayer;
class HyWorld;

class Level {
 public:
  explicit Level(HyWorld* w) : world(w) {}
  virtual ~Level() = default;
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // Before the view of player is drawn. The base does nothing.
  virtual void Process(HumanPlayer* /*player*/) {}

  HyWorld* world;  // the owning world
};

// The courses; GetLevel numbers them in alphabetical order of their names.
class Lake : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 6; }
};
class Swamp : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 7; }
};
class Canyon : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 2; }
};
class Jungle : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 5; }
};
class Arctic : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 0; }
};
class Hawaii : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 4; }
};
class Atlantis : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 1; }
  void Process(HumanPlayer* player) override { ProcessSkySwitch(player); }
  // Above -154 m sky model 0; down to -290 m sky model 1; below that sky
  // models 1 and 2. Sky models 3 to 7 are left alone.
  void ProcessSkySwitch(HumanPlayer* player);
};
class City : public Level {
 public:
  using Level::Level;
  int GetLevel() const { return 3; }
};

// The hook of a track id (1 Lake, 2 Swamp, 3 Canyon, 4 Jungle, 5 Arctic,
// 6 Hawaii, 7 Atlantis, 8 City) from allocator; null for any other id or
// without room.
Level* NewLevel(int trackId, HyWorld* world, KyrCore::ZAllocator* allocator);
