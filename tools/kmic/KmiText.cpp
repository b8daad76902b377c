// The text form of a mesh description, one item a line ('#' starts a
// comment):
//   name <model name>
//   material <texture name or -> [clamp] [sorted]
//   bone <name> <parent index or -1> <pivot x y z>
//   v <x y z> <r g b a> <u v> <nx ny nz> [<bone weight> ...up to four pairs]
//   t <i j k> [material index]
// Colours are 0 to 255; indices count from 0 in the order of the lines.
#include <sstream>

#include "kmic/KmiCompiler.h"

namespace Kmic {

bool ParseMesh(const std::string& text, Mesh* mesh, std::string* error) {
  *mesh = Mesh();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::string key;
    if (!(ls >> key)) continue;
    if (key == "name") {
      if (!(ls >> mesh->name)) return fail("name expected");
    } else if (key == "material") {
      Material m;
      std::string tex, flag;
      if (!(ls >> tex)) return fail("texture name or - expected");
      if (tex != "-") m.texture = tex;
      while (ls >> flag) {
        if (flag == "clamp") m.clamp = true;
        else if (flag == "sorted") m.sorted = true;
        else return fail("unknown material flag " + flag);
      }
      mesh->materials.push_back(m);
    } else if (key == "bone") {
      Bone b;
      if (!(ls >> b.name >> b.parent >> b.pivot.x >> b.pivot.y >> b.pivot.z)) return fail("bone: name parent x y z");
      mesh->bones.push_back(b);
    } else if (key == "v") {
      Vertex v;
      int c[4];
      if (!(ls >> v.pos.x >> v.pos.y >> v.pos.z >> c[0] >> c[1] >> c[2] >> c[3] >> v.uv.x >> v.uv.y >> v.normal.x >>
            v.normal.y >> v.normal.z))
        return fail("v: x y z r g b a u v nx ny nz");
      for (int k = 0; k < 4; ++k) {
        if (c[k] < 0 || c[k] > 255) return fail("colour outside 0 to 255");
      }
      v.color = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
                 static_cast<uint8_t>(c[3])};
      for (int k = 0; k < 4; ++k) {
        int bone;
        float w;
        if (!(ls >> bone)) break;
        if (!(ls >> w)) return fail("bone weight expected");
        v.bones[k] = bone;
        v.weights[k] = w;
      }
      mesh->vertices.push_back(v);
    } else if (key == "t") {
      Triangle t;
      if (!(ls >> t.v[0] >> t.v[1] >> t.v[2])) return fail("t: i j k [material]");
      if (!(ls >> t.material)) t.material = 0;
      mesh->triangles.push_back(t);
    } else {
      return fail("unknown item " + key);
    }
  }
  return true;
}

}  // namespace Kmic
