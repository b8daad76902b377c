// The front end's pictures, drawn at build time from readable sources: the
// team pictures (an emblem in the team's colours with its name), the track
// previews (the course's plan view where the course is built, a title card
// with the track's name otherwise) and the loading pictures (the same,
// larger; one generic card). The list of pictures is a text file:
//
//   # comment
//   team <asset> <team> "<label>"          team as named in assets/riders/teams.txt
//   track <asset> <course|-> "<title>"     256 x 128 preview
//   loading <asset> <course|-> "<title>"   512 x 256 loading picture ("" for none)
//
// A course named there that has a plan (given by the caller, by course
// name) shows its plan; "-" or a course without one shows the title card.
// Each picture becomes a texture file of one texture named by its asset id,
// under the name "pictures/<asset>.kti", for the UI compiler's in-memory
// files. Team pictures and previews are PSMCT32, loading pictures PSMT8 with
// their own colour table.
//
// Callers: the disc builder (tools/mkdisc) and the fepictures command.
// How it fails: false with one line saying what is wrong (a bad line, an
// unknown team, a font atlas that cannot be read); nothing throws. The same
// inputs always give the same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace FePictures {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// An RGBA image, row by row from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> texels;
};

// A course's plan view (as CourseBuild::DrawPlan makes it).
struct Plan {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct Team {
  std::string name;
  uint8_t r = 0, g = 0, b = 0;
};

enum class Kind { kTeam, kTrack, kLoading };

struct PictureDesc {
  Kind kind = Kind::kTeam;
  int32_t asset = 0;
  std::string subject;  // the team, or the course ("-" for none)
  std::string title;
};

// Reads the picture list; `file` names it in errors.
bool ParseList(const std::string& text, const std::string& file, std::vector<PictureDesc>* list, std::string* error);
// Reads the teams (the "team NAME PREFIX R G B" lines) of teams.txt.
bool ParseTeams(const std::string& text, std::vector<Team>* teams, std::string* error);

// Draws one picture. fontAtlas is the HYARLB atlas (RGBA) the text is set in.
bool Draw(const PictureDesc& desc, const std::vector<Team>& teams, const std::map<std::string, Plan>& plans,
          const Image& fontAtlas, Image* out, std::string* error);

// Every picture of the list (assetsDir/ui/pictures.txt, with the teams of
// assetsDir/riders/teams.txt and the font of assetsDir/fonts/HYARLB.png) as
// texture files named "pictures/<asset>.kti"; images, when given, receives
// the drawn images by the same names (for looking at them).
bool MakePictures(const std::string& assetsDir, const std::map<std::string, Plan>& plans,
                  std::map<std::string, std::vector<uint8_t>>* files, std::map<std::string, Image>* images,
                  std::string* error);

}  // namespace FePictures
