// What the sample disc holds, as images: the configuration archive, the
// asset and speech databases that start-up reads, the textures of the
// debug font and the game's four fonts made from the project's atlases
// (assets/fonts/*.png), placeholder IOP modules, the courses' AI maps
// (assets/ai/*.aimap), the riders' animation databases and team models
// (assets/riders), the common archives and the craft's team archives
// (assets/common, assets/craft), and the courses' archives made by the
// course builder (assets/courses/*.course).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fepictures/FePictures.h"

namespace Mkdisc {

struct DiscFile {
  std::string path;  // below the disc root, '/' separated
  std::vector<uint8_t> bytes;
};

// A level's entry in the configuration archive: the level's name ("LakeLevel")
// and its keys (gob, pgob, gobc, gobt, gobr, gobe, gobm, gobd), each naming an
// archive of the level's folder without ".GOB".
struct LevelEntry {
  std::string level;
  std::vector<std::pair<std::string, std::string>> keys;
};
// The configuration archive "GOBS/CFG.GOB": a root node with a "Levels"
// node (the node the world loader finds each level's gob files in) holding a
// node for each level with its keys as texts.
std::vector<uint8_t> ConfigArchive(const std::vector<LevelEntry>& levels = {});
// The courses, made by the course builder from every "*.course" of
// sourceFolder in name order: each course's archives in
// "GOBS/LEVELS/<NAME>/" and its configuration entry in *levels. False, with
// the reason, when a description cannot be read or built (the other courses
// are still made). plans, when given, receives each race course's plan view
// by course name (for the front end's pictures).
bool CourseFiles(const std::string& sourceFolder, std::vector<DiscFile>* files, std::vector<LevelEntry>* levels,
                 std::string* error, std::map<std::string, FePictures::Plan>* plans = nullptr);
// The disc name of a course's environment-sound file in "RIPTYD/SOUND": the
// level's name without "Level", in capitals, + ".ES" ("LakeLevel":
// "LAKE.ES", "AtlantisLevel": "ATLANTIS.ES"), a rescue world's with R for
// "Rescue" ("RescueJungleLevel": "RJUNGLE.ES"), as the game audio names them.
std::string EnvFileName(const std::string& level);
// The debug font's texture file "font.kti" (texture "font", PSMT8) from the
// atlas PNG. False, with the reason in *error, when the atlas cannot be read
// or converted.
bool DebugFontTexture(const std::string& atlasPng, std::vector<uint8_t>* kti, std::string* error);
// A font's texture file holding the texture textureName (PSMT8) from its
// atlas PNG; false, with the reason, as above.
bool FontTexture(const std::string& atlasPng, const std::string& textureName, std::vector<uint8_t>* kti,
                 std::string* error);
// The game's fonts: atlases assets/fonts/<name>.png, files "HY/<name>.kti".
inline constexpr const char* kGameFonts[4] = {"HYARL", "HYARLBNO", "HYARLB", "HYCOMS"};
// The IOP image and modules the start-up loads from "RIPTYD/MODULES"
// (placeholders: the host stands in for them; the sound driver starts when
// "WEXLSND.IRX" is loaded).
inline constexpr const char* kIopModules[7] = {"IOPRP23.IMG", "SIO2MAN.IRX", "PADMAN.IRX", "MCMAN.IRX",
                                               "MCSERV.IRX",  "LIBSD.IRX",   "WEXLSND.IRX"};
// The courses whose AI maps the disc holds: sources assets/ai/<name>.aimap,
// files "GOBS/<name>.mp" and "GOBS/<name>.mpz".
inline constexpr const char* kAiCourses[8] = {"LAKE", "SWAMP", "CANYON", "JUNGLE", "ARCTIC", "HAWAII", "ATLANTIS", "CITY"};
// A course's path map and zone map from its source; false, with the reason.
bool AiMaps(const std::string& source, std::vector<uint8_t>* pathMap, std::vector<uint8_t>* zoneMap,
            std::string* error);
// The riders, made by the rider writer from the sources in sourceFolder:
// the animation databases "GOBS/<name>.AS" (HyAnimG for a race, HyAnimFe
// for the front end) and, for every team, the archives
// "GOBS/TEAMS/<team>/<prefix>CH01IN.GOB" (node "Models", element "loRes":
// the race model; node "Swiz", element "loRes": its texture set) and
// ".../<prefix>CH01PR.GOB" (the same with element "hiRes": the presentation
// model). False, with the reason, when the sources are unreadable or wrong.
bool RiderFiles(const std::string& sourceFolder, std::vector<DiscFile>* files, std::string* error);
// The common archives and every craft's team archive, made by the common
// builder from the sources in commonFolder and craftFolder: "GOBS/COMMON.GOB",
// "GOBS/COMMONP.GOB", "GOBS/TEAMS/<team>/<prefix>CR01IN.GOB" and the
// presentation craft's ".../<prefix>CR01PR.GOB". False, with
// the reason, when the sources are unreadable or wrong.
bool CommonFiles(const std::string& commonFolder, const std::string& craftFolder, std::vector<DiscFile>* files,
                 std::string* error);
// Every file of the start-up, in the folders of the files root "RIPTYD".
// When error is given and a file cannot be made, the reason goes there (the
// file is left out).
std::vector<DiscFile> StartupFiles(std::string* error = nullptr);

}  // namespace Mkdisc
