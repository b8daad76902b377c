#include "mkdisc/DiscContent.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "aimapwriter/AiMapWriter.h"
#include "commonbuild/CommonBuild.h"
#include "coursebuild/CourseBuild.h"
#include "dbwriter/AdbWriter.h"
#include "dbwriter/SdbWriter.h"
#include "gobwriter/GobWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/host/png/Png.h"
#include "riderwriter/RiderWriter.h"
#include "toolio/ToolIo.h"
#include "uic/UiCompiler.h"

namespace Mkdisc {

std::vector<uint8_t> ConfigArchive(const std::vector<LevelEntry>& levels) {
  GobWriter::Builder b;
  b.SetComment("riptyd sample disc configuration");
  GobWriter::Node& node = b.Root().Child("Levels");
  for (const LevelEntry& level : levels) {
    GobWriter::Node& entry = node.Child(level.level.c_str());
    for (const auto& [key, gob] : level.keys) entry.String(key.c_str(), gob.c_str());
  }
  return b.Write();
}

std::string EnvFileName(const std::string& level) {
  std::string name = level;
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "Level") == 0) name.resize(name.size() - 5);
  // A rescue world's file is its world's name after an R: RescueJungleLevel, RJUNGLE.ES.
  if (name.size() > 6 && name.compare(0, 6, "Rescue") == 0) name = "R" + name.substr(6);
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name + ".ES";
}

bool CourseFiles(const std::string& sourceFolder, std::vector<DiscFile>* files, std::vector<LevelEntry>* levels,
                 std::string* error, std::map<std::string, FePictures::Plan>* plans) {
  std::vector<std::string> sources;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(sourceFolder, ec))
    if (e.path().extension() == ".course") sources.push_back(e.path().string());
  if (ec) {
    *error = "the course folder " + sourceFolder + " cannot be read: " + ec.message();
    return false;
  }
  std::sort(sources.begin(), sources.end());
  bool ok = true;
  for (const std::string& source : sources) {
    std::string text, why;
    CourseBuild::CourseDesc desc;
    std::vector<CourseBuild::Output> built, archives;
    if (!ToolIo::ReadText(source, &text, &why) || !CourseBuild::Parse(text, source, &desc, &why) ||
        !CourseBuild::Build(desc, &built, &why) || !CourseBuild::Archives(desc, built, &archives, &why)) {
      *error = "the course " + source + ": " + why;
      ok = false;
      continue;
    }
    for (CourseBuild::Output& a : archives)
      files->push_back({"RIPTYD/GOBS/LEVELS/" + desc.name + "/" + a.name, std::move(a.bytes)});
    // The course's environment sounds, where the game audio looks for them:
    // named after the level ("AtlantisLevel": "ATLANTIS.ES"), which need not
    // be the course's folder name ("ATLNTS").
    for (CourseBuild::Output& o : built)
      if (o.name == desc.name + ".ES") files->push_back({"RIPTYD/SOUND/" + EnvFileName(desc.level), std::move(o.bytes)});
    levels->push_back({desc.level, CourseBuild::ArchiveKeys(desc)});
    // The course's plan view, for the front end's pictures of its track.
    if (desc.frontEnd || !plans) continue;
    FePictures::Plan plan;
    if (CourseBuild::DrawBuiltPlan(desc, built, &plan.rgba, &plan.width, &plan.height, &why))
      (*plans)[desc.name] = std::move(plan);
    else if (!why.empty())
      *error = "the course " + source + ": its plan view: " + why, ok = false;
  }
  return ok;
}

bool DebugFontTexture(const std::string& atlasPng, std::vector<uint8_t>* kti, std::string* error) {
  return FontTexture(atlasPng, "font", kti, error);
}

bool FontTexture(const std::string& atlasPng, const std::string& textureName, std::vector<uint8_t>* kti,
                 std::string* error) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::string why;
  if (!Host::Png::Read(atlasPng, &rgba, &w, &h, &why)) {
    *error = "the font atlas " + atlasPng + " cannot be read: " + why;
    return false;
  }
  KtiTool::Image image;
  image.width = static_cast<uint32_t>(w);
  image.height = static_cast<uint32_t>(h);
  image.texels.resize(image.width * image.height);
  for (size_t i = 0; i < image.texels.size(); ++i)
    image.texels[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
  KtiTool::KtiWriter writer;
  if (!writer.AddTexture(textureName, KyrEngine::cTexPSMT8, image, KtiTool::TextureOptions{}, &why)) {
    *error = "the font atlas " + atlasPng + " cannot be converted: " + why;
    return false;
  }
  *kti = writer.Build();
  return true;
}

std::vector<DiscFile> StartupFiles(std::string* error) {
  std::vector<DiscFile> files;
  // The courses' archives, and the configuration archive naming them.
  std::vector<LevelEntry> levels;
  std::string why;
  std::map<std::string, FePictures::Plan> plans;
  if (!CourseFiles(KYR_ASSETS_DIR "/courses", &files, &levels, &why, &plans) && error) *error = why;
  // The front end's pictures, drawn from the plans and the UI's sources,
  // become files the UI compiler reads from memory.
  Uic::Files pictures;
  if (!FePictures::MakePictures(KYR_ASSETS_DIR, plans, &pictures, nullptr, &why) && error) *error = why;
  files.push_back({"RIPTYD/GOBS/CFG.GOB", ConfigArchive(levels)});
  // Database ids follow the registration order: front end, in game, credits, intro.
  // The UI databases are compiled from their sources in assets/ui.
  const char* const kUiDatabases[] = {"feass", "gameass", "credass", "introass"};
  for (uint32_t id = 0; id < 4; ++id) {
    const std::string name = kUiDatabases[id];
    Uic::Result ui = Uic::CompileFile(KYR_ASSETS_DIR "/ui/" + name + ".ui", &pictures);
    if (ui.ok) {
      files.push_back({"RIPTYD/HY/" + name + ".adb", std::move(ui.adb)});
    } else {
      // Left as the least valid database, with the reason reported.
      files.push_back({"RIPTYD/HY/" + name + ".adb", AdbWriter::Write(id, {})});
      if (error) *error = ui.error;
    }
  }
  // The speech databases and their phrase files, spoken at build time by
  // the speech tool; without them, empty databases (the game stays silent).
  for (const auto& [sdb, sdf] : {std::pair<const char*, const char*>{"cv.sdb", "CV.SDF"}, {"nar.sdb", "NAR.SDF"},
                                 {"pp.sdb", "PP.SDF"}}) {
    DiscFile db{std::string("RIPTYD/HY/") + sdb, {}}, phrases{std::string("RIPTYD/SOUND/") + sdf, {}};
    if (ToolIo::ReadFile(std::string(KYR_SPEECH_DIR "/") + sdb, &db.bytes, &why) &&
        ToolIo::ReadFile(std::string(KYR_SPEECH_DIR "/") + sdf, &phrases.bytes, &why)) {
      files.push_back(std::move(phrases));
    } else {
      db.bytes = SdbWriter::WriteEmpty();
    }
    files.push_back(std::move(db));
  }
  // The debug font's texture, in the folder the engine's start-up reads it from.
  DiscFile font{"RIPTYD/HY/font.kti", {}};
  if (DebugFontTexture(KYR_ASSETS_DIR "/fonts/debugfont.png", &font.bytes, &why)) files.push_back(std::move(font));
  else if (error) *error = why;
  // The game's fonts, each "<name>.kti" holding the texture "<name>".
  for (const char* name : kGameFonts) {
    DiscFile kti{std::string("RIPTYD/HY/") + name + ".kti", {}};
    if (FontTexture(std::string(KYR_ASSETS_DIR "/fonts/") + name + ".png", name, &kti.bytes, &why))
      files.push_back(std::move(kti));
    else if (error) *error = why;
  }
  // The IOP's replacement image and modules: placeholders, since the host
  // stands in for what they do; they must be on the disc to load.
  for (const char* name : kIopModules) {
    const std::string text = std::string("IOP module placeholder: ") + name + "\n";
    files.push_back({std::string("RIPTYD/MODULES/") + name, std::vector<uint8_t>(text.begin(), text.end())});
  }
  // The courses' AI maps, beside their world data.
  for (const char* course : kAiCourses) {
    std::vector<uint8_t> pathMap, zoneMap;
    if (AiMaps(std::string(KYR_ASSETS_DIR "/ai/") + course + ".aimap", &pathMap, &zoneMap, &why)) {
      files.push_back({std::string("RIPTYD/GOBS/") + course + ".mp", std::move(pathMap)});
      files.push_back({std::string("RIPTYD/GOBS/") + course + ".mpz", std::move(zoneMap)});
    } else if (error) {
      *error = why;
    }
  }
  if (!RiderFiles(KYR_ASSETS_DIR "/riders", &files, &why) && error) *error = why;
  if (!CommonFiles(KYR_ASSETS_DIR "/common", KYR_ASSETS_DIR "/craft", &files, &why) && error) *error = why;
  return files;
}

bool RiderFiles(const std::string& sourceFolder, std::vector<DiscFile>* files, std::string* error) {
  RiderWriter::Sources sources;
  RiderWriter::Content content;
  RiderWriter::Output out;
  std::string why;
  if (!RiderWriter::ReadSources(sourceFolder, &sources, &why) || !RiderWriter::Parse(sources, &content, &why) ||
      !RiderWriter::Build(content, &out, &why)) {
    *error = "the rider sources " + sourceFolder + ": " + why;
    return false;
  }
  for (auto& db : out.databases) files->push_back({"RIPTYD/GOBS/" + db.first + ".AS", std::move(db.second)});
  // Models start on a 64-byte boundary of their archive.
  constexpr unsigned kModelAlign = 64;
  for (const RiderWriter::TeamFiles& t : out.teams) {
    const std::string folder = "RIPTYD/GOBS/TEAMS/" + t.team + "/" + t.prefix + "CH01";
    for (const bool hiRes : {false, true}) {
      const char* element = hiRes ? "hiRes" : "loRes";
      const std::vector<uint8_t>& kmi = hiRes ? t.hiResKmi : t.loResKmi;
      const std::vector<uint8_t>& swz = hiRes ? t.hiResSwz : t.loResSwz;
      GobWriter::Builder b;
      b.SetComment("riptyd rider archive");
      b.Root().Child("Models").Ref(element, Gobs::Element::cObject, kmi.data(), kmi.size(), 0, kModelAlign);
      b.Root().Child("Swiz").Ref(element, Gobs::Element::cObject, swz.data(), swz.size(), 0, 16);
      files->push_back({folder + (hiRes ? "PR.GOB" : "IN.GOB"), b.Write()});
    }
    // The further wetsuits, for the front end's riders alone.
    for (const RiderWriter::OutfitFiles& o : t.outfits) {
      GobWriter::Builder b;
      b.SetComment("riptyd rider outfit archive");
      b.Root().Child("Models").Ref("hiRes", Gobs::Element::cObject, o.hiResKmi.data(), o.hiResKmi.size(), 0,
                                   kModelAlign);
      b.Root().Child("Swiz").Ref("hiRes", Gobs::Element::cObject, o.hiResSwz.data(), o.hiResSwz.size(), 0, 16);
      files->push_back({"RIPTYD/GOBS/TEAMS/" + t.team + "/" + t.prefix + "CH0" + std::to_string(o.variation) +
                            "PR.GOB",
                        b.Write()});
    }
  }
  return true;
}

bool CommonFiles(const std::string& commonFolder, const std::string& craftFolder, std::vector<DiscFile>* files,
                 std::string* error) {
  std::vector<CommonBuild::Source> sources;
  CommonBuild::CommonDesc desc;
  std::vector<CommonBuild::Output> outputs;
  std::string why;
  if (!CommonBuild::ReadSources(commonFolder, craftFolder, &sources, &why) ||
      !CommonBuild::Parse(sources, &desc, &why) || !CommonBuild::Build(desc, &outputs, &why)) {
    *error = "the common sources: " + why;
    return false;
  }
  for (CommonBuild::Output& o : outputs) files->push_back({"RIPTYD/GOBS/" + o.name, std::move(o.bytes)});
  return true;
}

bool AiMaps(const std::string& source, std::vector<uint8_t>* pathMap, std::vector<uint8_t>* zoneMap,
            std::string* error) {
  std::string text, why;
  AiMapWriter::Course course;
  if (!ToolIo::ReadText(source, &text, &why) || !AiMapWriter::ParseCourse(text, &course, &why) ||
      !AiMapWriter::BuildMaps(course, pathMap, zoneMap, &why)) {
    *error = "the AI map source " + source + ": " + why;
    return false;
  }
  return true;
}

}  // namespace Mkdisc
