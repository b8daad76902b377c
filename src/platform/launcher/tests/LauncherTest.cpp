// The launcher's arguments: known NAME=VALUE arguments set their value, bad
// or unknown ones leave the launcher's default; the end reason is kept.
#include <gtest/gtest.h>

#include <vector>

#include "platform/launcher/Launcher.h"

namespace {

struct Settings {
  unsigned short language = 99, aspect = 99, playmode = 99, toInactive = 99, toGameplay = 99, volume = 99,
                 sector = 99;
};

Settings Start(std::vector<const char*> args) {
  args.insert(args.begin(), "riptyd");
  Settings s;
  sceDemoStart(static_cast<int>(args.size()), const_cast<char**>(args.data()), &s.language, &s.aspect, &s.playmode,
               &s.toInactive, &s.toGameplay, &s.volume, &s.sector);
  return s;
}

TEST(Launcher, ArgumentsSetKnownValuesOnly) {
  Settings d = Start({});
  EXPECT_EQ(d.language, 1);
  EXPECT_EQ(d.aspect, 0);
  EXPECT_EQ(d.volume, 10);
  EXPECT_EQ(d.sector, 0);

  Settings s = Start({"--headless", "language=3", "aspect=1", "to_inactive=60", "to_gameplay=300",
                      "directorysectornum=1234", "mastervolumescale=4", "playmode=1"});
  EXPECT_EQ(s.language, 3);
  EXPECT_EQ(s.aspect, 1);
  EXPECT_EQ(s.playmode, 1);
  EXPECT_EQ(s.toInactive, 60);
  EXPECT_EQ(s.toGameplay, 300);
  EXPECT_EQ(s.sector, 1234);
  EXPECT_EQ(s.volume, 4);

  // Not numbers, out of range, or only a prefix of a name: defaults stay.
  Settings bad = Start({"language=x", "aspect=", "mastervolumescale=11", "to_gameplay=70000", "languages=5",
                        "playmode=2a"});
  EXPECT_EQ(bad.language, 1);
  EXPECT_EQ(bad.aspect, 0);
  EXPECT_EQ(bad.volume, 10);
  EXPECT_EQ(bad.toGameplay, 0);
  EXPECT_EQ(bad.playmode, 0);
}

TEST(Launcher, EndReasonIsKept) {
  EXPECT_EQ(Host::Launcher::EndReason(), -1);
  sceDemoEnd(SCE_DEMO_ENDREASON_PLAYABLE_QUIT);
  EXPECT_EQ(Host::Launcher::EndReason(), SCE_DEMO_ENDREASON_PLAYABLE_QUIT);
}

}  // namespace
