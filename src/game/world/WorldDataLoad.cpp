// The data pass: catalogue items found in their gob (by node path, a node
// of many elements spread over further items) or read from a disc file, then
// post-processed by the initializer.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/core/MemStore.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/gob/Gob.h"
#include "game/config/Config.h"
#include "game/world/WorldData.h"
#include "game/world/WorldInitializer.h"

using KyrCore::zprintf;

namespace {

using Cat = WorldDataCategory;
using Gobs::Element;
using Gobs::Node;

constexpr const char* kBanner = "/****************************************************************\n";
// Exponent of two for zmallocAligned: 1 << 4 gives 16-byte alignment.
constexpr unsigned kAlignLog2 = 4;
// Tested as a bit of expType in ExpandNodeIntoData. LoadAndExpandNodeData passes 0, so its
// expansions take elements of every type.
constexpr int32_t kExpandObjectsOnly = 0x20000;  // only objects of user type 4 count
constexpr uint8_t kObjectUserType = 4;

// Printing a null pointer with %s is undefined, so names that may be null pass through here on
// their way to zprintf.
const char* Text(const char* s) { return s ? s : ""; }

// The lists, pointer arrays and element copies of the gob readers are taken here, which keeps
// their alignment uniform. Callers test the result for null before writing to it.
void* Take(KyrCore::ZAllocator& alloc, size_t bytes) {
  return alloc.zmallocAligned(static_cast<unsigned>(bytes), kAlignLog2);
}

// A copy of bytes from alloc; null when there is nothing to copy or no room.
void* CopyBytes(KyrCore::ZAllocator& alloc, const void* bytes, uint32_t n) {
  // Null stands for both an empty source and a full allocator, so a caller that must tell them
  // apart has to check the size first.
  if (!bytes || n == 0) return nullptr;
  void* out = Take(alloc, n);
  if (out) std::memcpy(out, bytes, n);
  return out;
}

// The element named name in node; the null element for a missing node or
// name. Copied, since lookups share their result.
Element Lookup(const Node& node, const char* name) {
  // A node that tests false is accepted, so callers can chain lookups and check only the final
  // result.
  if (!node || !name) return Gobs::gNullElement;
  return node[name];
}

// Both tests are needed: an element can carry the node type and still have no data to open as a
// node.
bool IsNode(const Element& e) { return e.type == Element::cNode && e.data != nullptr; }

// A missing name, a wrong type and a null element all collapse into an empty Node, so the readers
// need one test, !node, for all three.
Node AsNode(const Element& e) { return IsNode(e) ? e.AsNode() : Node(); }

// The second element of a two-name path: the first must be a node.
Element Lookup2(const Node& root, const char* first, const char* second) {
  // For "Models" then "hiRes", the first step must yield a node before "hiRes" is looked up in it;
  // an element of another type would otherwise be read as a node table.
  const Element outer = Lookup(root, first);
  if (!IsNode(outer)) return Gobs::gNullElement;
  return Lookup(outer.AsNode(), second);
}

// One configuration key: copied only when present with the expected type.
bool ReadKey(const Node& node, const char* nodeName, const char* key, int32_t& field) {
  // There is no conversion between number types: an integer field whose key is stored as a float
  // counts as missing and keeps its value.
  const Element e = Lookup(node, key);
  if (e.data && e.type == Element::cint) {
    field = e.Int();
    return true;
  }
  zprintf("!! warning: key %s missing from node %s; keeping %d\n", key, nodeName, static_cast<int>(field));
  return false;
}

// The float counterpart is equally strict: a key stored as cint is not widened, the field stays as
// configured and the warning prints the value kept.
bool ReadKey(const Node& node, const char* nodeName, const char* key, float& field) {
  const Element e = Lookup(node, key);
  if (e.data && e.type == Element::cfloat) {
    field = e.Float();
    return true;
  }
  zprintf("!! warning: key %s missing from node %s; keeping %g\n", key, nodeName, static_cast<double>(field));
  return false;
}

}  // namespace

// --- the category's readers -------------------------------------------------

bool WorldDataCategory::LoadAndExpandNodeData(int iItem, KyrCore::ZAllocator& alloc,
                                              ExpandedNodeItems& expandedNodeItems) {
  // Categories that do not expand never touch this record again, so the zero tells LoadItemFromGob
  // that there is only the item itself to post-process.
  expandedNodeItems.count = 0;
  // The bound is the number of items in use, not kMaxItems: slots past numCatItems have not been
  // filled and must not be read.
  if (iItem < 0 || iItem >= numCatItems) {
    zprintf("<< err: requesting item: %d greater than category: %s item count: %d\n", iItem,
            Text(catLabConfigName), static_cast<int>(numCatItems));
    return false;
  }
  DataItem& it = item[iItem];
  // The gob loader must have attached the archive before this runs; the root node below is taken
  // straight from it.
  if (!it.gobFile) {
    zprintf("<< err: requesting item: %d whose gob file: %s in category: %s has not been loaded/assigned\n", iItem,
            Text(it.catGobFileName), Text(catLabConfigName));
    return false;
  }
  Gobs::Gob& gob = *it.gobFile;
  const Node root = gob.Root();
  const char* name = it.catItemGobName;
  // Anything without the kHiRes bit gets "loRes", including an item with neither resolution bit.
  // With both bits set, "hiRes" wins.
  const char* resolution = (it.gobNodeTree & WorldGobFlags::kHiRes) ? "hiRes" : "loRes";

  switch (catType) {
    // The item name picks the reader: "Config" means the level's fog, any other name the craft
    // spray settings. Both write into config and leave the item's data alone, so an item without
    // data makes this method return false and LoadItemFromGob does no post-processing for it.
    case cConstantsData: {
      Node node = AsNode(Lookup(root, name));
      if (name && std::strcmp(name, "Config") == 0) {
        LoadLevelConfig(node);
      } else {
        LoadCraftSprayConfig(node);
      }
      break;
    }
    // The node is always "Ktis"; the item's own name only appears in the reader's messages.
    case cKtiListData: {
      Node node = AsNode(Lookup(root, "Ktis"));
      LoadKtisInNode(node, iItem, alloc);
      break;
    }
    case cSwzListData: {
      Node node = AsNode(Lookup2(root, "Water", name));
      LoadSwzListInNode(node, iItem, alloc);
      break;
    }
    // These categories hold one block per resolution, so a single element is fetched and nothing
    // is expanded.
    case cRiderSwizData:
    case cPresRiderSwizData:
    case cCraftSwizData: {
      Element e = Lookup2(root, "Swiz", resolution);
      GetItemFromElement(iItem, e, alloc);
      break;
    }
    // Rider and craft models differ by archive, not by path: in each gob the element is "Models",
    // then the resolution.
    case cInGameRiderData:
    case cInGameCraftData:
    case cPresRiderData:
    case cPresCraftData: {
      Element e = Lookup2(root, "Models", resolution);
      GetItemFromElement(iItem, e, alloc);
      break;
    }
    case cCraftContactData: {
      Element e = Lookup2(root, "Hcp", "hcp1");
      GetItemFromElement(iItem, e, alloc);
      break;
    }
    case cCraftTweaksData: {
      Element e = Lookup2(root, "HyCraftTweaks", "Tweaks");
      GetItemFromElement(iItem, e, alloc);
      break;
    }
    // The fixed name comes first here, "Kmis" then the item name; the sky category below has the
    // two the other way round.
    case cTurboMeterKmiData: {
      Node node = AsNode(Lookup2(root, "Kmis", name));
      ExpandNodeIntoData(gob, node, iItem, expandedNodeItems, alloc, 0);
      break;
    }
    case cSkyKmiData: {
      Node node = AsNode(Lookup2(root, name, "Kmis"));
      ExpandNodeIntoData(gob, node, iItem, expandedNodeItems, alloc, 0);
      break;
    }
    // For these categories the item name is itself a node at the root, and each of its elements
    // becomes an item.
    case cKmiData:
    case cAnimObjData:
    case cWaterData:
    case cKsiData:
    case cParticleData:
    case cCraftParticleData:
    case cTerrainCollisionData:
    case cCollisionRegionData:
    case cSpriteData: {
      Node node = AsNode(Lookup(root, name));
      ExpandNodeIntoData(gob, node, iItem, expandedNodeItems, alloc, 0);
      break;
    }
    // Returns the camera reader's own answer instead of falling through to the data test at the
    // end.
    case cCameraPathData: {
      Node node = AsNode(Lookup2(root, "Cameras", name));
      return LoadCamerasInNode(node, iItem, alloc);
    }
    default:
      zprintf("!! warning: cat type: %d is not in a gob\n.", static_cast<int>(catType));
      break;
  }
  // The readers' return values are ignored above; what counts is whether the item holds data after
  // its reader ran.
  return item[iItem].data != nullptr;
}

// Spreads a node over the category: the first accepted element fills iItem, each later one is
// appended at numCatItems and its index recorded, so that the caller can post-process it. An empty
// or missing node leaves the item as it was, with a count of 0.
void WorldDataCategory::ExpandNodeIntoData(Gobs::Gob&, Gobs::Node& node, int iItem,
                                           ExpandedNodeItems& expandedNodeItems, KyrCore::ZAllocator& alloc,
                                           int expType) {
  expandedNodeItems.count = 0;
  expandedNodeItems.iItemsAdded = nullptr;
  const uint32_t n = node ? node.NumberElements() : 0;
  if (n >= 2) {
    // The first element goes to iItem itself, so a node of n elements adds at most n - 1 items.
    // With one element no array is taken and none is written to.
    expandedNodeItems.iItemsAdded = static_cast<int32_t*>(Take(alloc, sizeof(int32_t) * (n - 1)));
    if (!expandedNodeItems.iItemsAdded) {
      zprintf("<< err: no room to expand node %s of category %s\n", Text(item[iItem].catItemGobName),
              Text(catLabConfigName));
      return;
    }
  }
  // Counted apart from k because filtered elements are skipped: if element 0 is filtered out,
  // element 1 is still the one that fills iItem.
  uint32_t used = 0;  // elements taken so far
  for (uint32_t k = 0; k < n; ++k) {
    const Element e = node[k];
    if ((expType & kExpandObjectsOnly) && !(e.type == Element::cObject && e.userType == kObjectUserType)) continue;
    int target = iItem;
    if (used > 0) {
      // Elements past the category's room are dropped: the items added so
      // far keep their place in the record and are post-processed.
      if (numCatItems >= kMaxExpandedItems) {
        zprintf("too many items added to this category: %s\n", Text(catLabConfigName));
        return;
      }
      // Example: with 27 items in the category and a node of 5 elements, element 0 fills iItem,
      // elements 1 and 2 become items 27 and 28, and at element 3 the count is 29 and the
      // expansion stops.
      target = numCatItems;
      // The whole slot is copied, so the new item shares the source's name pointers, gob, flags
      // and state. Its data and size are replaced just below; the state is advanced by
      // LoadItemFromGob.
      item[target] = item[iItem];
      expandedNodeItems.iItemsAdded[expandedNodeItems.count++] = target;
      ++numCatItems;
    }
    ++used;
    DataItem& it = item[target];
    it.fileSize = e.size;
    // Without the duplicate flag the item points into the gob's own memory, so the archive has to
    // outlive the item.
    it.data = e.data;
    if (it.duplicate && e.data && e.size > 0) it.data = CopyBytes(alloc, e.data, e.size);
  }
}

void WorldDataCategory::GetItemFromElement(int iItem, Gobs::Element& e, KyrCore::ZAllocator& alloc) {
  DataItem& it = item[iItem];
  // An element without data counts as size 0, so missing and empty elements take the same error
  // path.
  it.fileSize = e.data ? e.size : 0;
  if (it.fileSize == 0) {
    PrintItemInfo(iItem, true);
    zprintf("file length was zero. err in getting file from gob.\n");
    // Clearing the pointer is what makes LoadAndExpandNodeData report failure, and it drops data
    // left from an earlier load.
    it.data = nullptr;
    return;
  }
  // A duplicate that finds no room ends up with null data, which the caller sees as a failed load.
  it.data = it.duplicate ? CopyBytes(alloc, e.data, e.size) : e.data;
}

// Builds one KtiList for the whole node instead of one item per element. The entries point at the
// elements themselves, whatever the duplicate flag says, so the gob's memory must stay for as long
// as the list is used.
bool WorldDataCategory::LoadKtisInNode(Gobs::Node& node, int iItem, KyrCore::ZAllocator& alloc) {
  DataItem& it = item[iItem];
  if (!node) {
    zprintf("<< errors getting ktis from gob node %s\n", Text(it.catItemGobName));
    return false;
  }
  const uint32_t n = node.NumberElements();
  if (n == 0) {
    zprintf("<< err: didn't find any elements in this node:%s when expanding ktis.\n", Text(it.catItemGobName));
    return false;
  }
  auto* list = static_cast<KtiList*>(Take(alloc, sizeof(KtiList)));
  // Sized for every element, since the number of sound files is known only after the loop.
  auto* files = static_cast<KyrEngine::KtiHeader**>(Take(alloc, sizeof(KyrEngine::KtiHeader*) * n));
  if (!list || !files) {
    zprintf("<< err: no room for the ktis of node %s\n", Text(it.catItemGobName));
    return false;
  }
  list->ktis = files;
  list->numKtis = 0;
  uint32_t bytes = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const Element e = node[k];
    // The relocation checks every table and pointer inside the element and
    // leaves a damaged file as it was; such a file is left out.
    auto* kti = static_cast<KyrEngine::KtiHeader*>(e.data);
    // The order matters: the pointer, the size and the alignment must hold before Relocate is
    // called, because it reads the header and rewrites the file in place.
    const bool sound = kti && e.size >= sizeof(KyrEngine::KtiHeader) &&
                       reinterpret_cast<uintptr_t>(kti) % alignof(KyrEngine::KtiHeader) == 0 && kti->Relocate(e.size);
    if (!sound) {
      zprintf("<< err: texture file %s (element %u of node %s) is damaged; left out\n", Text(node.Name(k)), k,
              Text(it.catItemGobName));
      continue;
    }
    // Sound files are packed without gaps: of 5 elements with the second damaged, numKtis is 4 and
    // element 2 sits at index 1. An index in the list is therefore not always the element's index
    // in the node.
    files[list->numKtis++] = kti;
    bytes += e.size;
  }
  // The item is given its list only after the loop. If every file was left out it still gets a
  // list, with numKtis 0, and the answer is true.
  it.data = list;
  it.fileSize = bytes;
  it.dataState = cDataFilesRead;
  zprintf("         %d Ktis in node: %s\n", static_cast<int>(list->numKtis), Text(node.Name(0)));
  return true;
}

// Works like LoadKtisInNode, but honours the duplicate flag and does not relocate: it only checks
// that each file's stated size is one a later relocation can rely on.
bool WorldDataCategory::LoadSwzListInNode(Gobs::Node& node, int iItem, KyrCore::ZAllocator& alloc) {
  DataItem& it = item[iItem];
  if (!node) {
    zprintf("<< errors getting swiz list from gob node %s\n", Text(it.catItemGobName));
    return false;
  }
  const uint32_t n = node.NumberElements();
  if (n == 0) {
    zprintf("<< err: didn't find any elements in this node:%s when expanding swz list.\n", Text(it.catItemGobName));
    return false;
  }
  auto* list = static_cast<SwizList*>(Take(alloc, sizeof(SwizList)));
  auto* files = static_cast<KyrEngine::SwzHeader**>(Take(alloc, sizeof(KyrEngine::SwzHeader*) * n));
  if (!list || !files) {
    zprintf("<< err: no room for the swiz list of node %s\n", Text(it.catItemGobName));
    return false;
  }
  list->swzFiles = files;
  list->numSwz = 0;
  list->uploadAddress = -1;
  uint32_t bytes = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const Element e = node[k];
    // The file's own size must lie inside its element: its relocation
    // checks against that size.
    const bool sound = e.data && e.size >= sizeof(KyrEngine::SwzHeader) && Gobs::LoadU32(e.data) <= e.size &&
                       Gobs::LoadU32(e.data) >= sizeof(KyrEngine::SwzHeader);
    // Example: an element of 1000 bytes whose first word says 1200 is left out, as is one whose
    // first word is smaller than the header.
    if (!sound) {
      zprintf("<< err: swizzled texture %u of node %s is damaged; left out\n", k, Text(it.catItemGobName));
      continue;
    }
    // The copy takes the whole element, not just the size stated in the file's first word.
    void* file = it.duplicate ? CopyBytes(alloc, e.data, e.size) : e.data;
    // A copy that found no room is skipped without a message; the list stays packed and simply
    // holds one file fewer.
    if (!file) continue;
    files[list->numSwz++] = static_cast<KyrEngine::SwzHeader*>(file);
    bytes += e.size;
  }
  it.data = list;
  it.fileSize = bytes;
  return true;
}

// Gathers a node's camera paths into one CamShotGroup. It fails only for a missing or empty node
// or for lack of room; damaged paths are dropped one by one, so the group can be shorter than the
// node, or empty.
bool WorldDataCategory::LoadCamerasInNode(Gobs::Node& node, int iItem, KyrCore::ZAllocator& alloc) {
  DataItem& it = item[iItem];
  if (!node) {
    zprintf("<< errors getting cameras from gob node %s, node was null.\n", Text(it.catItemGobName));
    return false;
  }
  const uint32_t n = node.NumberElements();
  if (n == 0) {
    zprintf("<< err: didn't find any elements in this node:%s when expanding cameras.\n", Text(it.catItemGobName));
    return false;
  }
  auto* group = static_cast<CamShotGroup*>(Take(alloc, sizeof(CamShotGroup)));
  auto* paths = static_cast<void**>(Take(alloc, sizeof(void*) * n));
  if (!group || !paths) {
    zprintf("<< err: no room for the cameras of node %s\n", Text(it.catItemGobName));
    return false;
  }
  group->camShots = paths;
  group->numShots = 0;
  uint32_t bytes = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const Element e = node[k];
    // A path's first word is its record's size, which must lie inside the
    // element (a duplicate copies that many bytes).
    const uint32_t recordBytes = e.data && e.size >= 4 ? Gobs::LoadU32(e.data) : 0;
    // Elements too short for a first word arrive here as 0 and fail the lower bound. For an
    // element of 64 bytes, a first word of 48 passes and a duplicate copies 48 bytes; 3 or 80 is
    // refused.
    if (recordBytes < 4 || recordBytes > e.size) {
      zprintf("<< err: camera path %u of node %s is damaged; left out\n", k, Text(it.catItemGobName));
      continue;
    }
    void* path = it.duplicate ? CopyBytes(alloc, e.data, recordBytes) : e.data;
    if (!path) continue;
    // Only accepted paths advance numShots, so the first numShots entries are valid and the rest
    // of the array stays unset.
    paths[group->numShots++] = path;
    bytes += e.size;
  }
  it.data = group;
  it.fileSize = bytes;
  return true;
}

bool WorldDataCategory::LoadLevelConfig(Gobs::Node& root) {
  const Node fog = AsNode(Lookup(root, "Fog"));
  // Looking up "Fog" in an empty root is harmless, since Lookup answers with the null element;
  // both cases end here.
  if (!root || !fog) return false;
  if (!config) {
    zprintf("!! warning: no configuration to take the level's fog\n");
    return false;
  }
  Config::Fog& f = config->fogConfig;
  // Each key is handled on its own and the results are ignored, so a partly filled node changes
  // only the fields it names. The method still returns true.
  ReadKey(fog, "Fog", "fogRed", f.fogRed);
  ReadKey(fog, "Fog", "fogGreen", f.fogGreen);
  ReadKey(fog, "Fog", "fogBlue", f.fogBlue);
  ReadKey(fog, "Fog", "fogIntensity", f.fogIntensity);
  ReadKey(fog, "Fog", "fogDensity", f.fogDensity);
  ReadKey(fog, "Fog", "fogDistance", f.fogDistance);
  return true;
}

bool WorldDataCategory::LoadCraftSprayConfig(Gobs::Node& node) {
  if (!node) return false;
  if (!config) {
    zprintf("!! warning: no configuration to take the craft spray settings\n");
    return false;
  }
  CraftSprayConfig& s = config->sprayConfig;
  // Pairs a key name with a pointer to member, so that one loop can read all the settings. The
  // names must match the gob's keys exactly.
  struct Key {
    const char* name;
    float CraftSprayConfig::*field;
  };
  static constexpr Key kKeys[] = {
      {"rateJet", &CraftSprayConfig::rateJet},
      {"rateSide", &CraftSprayConfig::rateSide},
      {"rateMax", &CraftSprayConfig::rateMax},
      {"rateMin", &CraftSprayConfig::rateMin},
      {"rateAir", &CraftSprayConfig::rateAir},
      {"rateTurbo", &CraftSprayConfig::rateTurbo},
      {"rateLOD", &CraftSprayConfig::rateLOD},
      {"rateLODMin", &CraftSprayConfig::rateLODMin},
      {"rateLODCPU", &CraftSprayConfig::rateLODCPU},
      {"rateMaxCPU", &CraftSprayConfig::rateMaxCPU},
      {"rateTurning", &CraftSprayConfig::rateTurning},
      {"rateSliding", &CraftSprayConfig::rateSliding},
      {"rateForward", &CraftSprayConfig::rateForward},
      {"speedJet", &CraftSprayConfig::speedJet},
      {"speedFront", &CraftSprayConfig::speedFront},
      {"speedRear", &CraftSprayConfig::speedRear},
      {"speedTurning", &CraftSprayConfig::speedTurning},
      {"speedSliding", &CraftSprayConfig::speedSliding},
      {"speedForward", &CraftSprayConfig::speedForward},
      {"speedMax", &CraftSprayConfig::speedMax},
      {"maxDepth", &CraftSprayConfig::maxDepth},
      {"minDepth", &CraftSprayConfig::minDepth},
      {"turnBalanceFB", &CraftSprayConfig::turnBalanceFB},
      {"turnTaperLT", &CraftSprayConfig::turnTaperLT},
      {"insideTurnCutoff", &CraftSprayConfig::insideTurnCutoff},
      {"angleVertFrontLeading", &CraftSprayConfig::angleVertFrontLeading},
      {"angleVertFrontTrailing", &CraftSprayConfig::angleVertFrontTrailing},
      {"angleVertRearLeading", &CraftSprayConfig::angleVertRearLeading},
      {"angleVertRearTrailing", &CraftSprayConfig::angleVertRearTrailing},
      {"angleHorzFrontLeading", &CraftSprayConfig::angleHorzFrontLeading},
      {"angleHorzRearTrailing", &CraftSprayConfig::angleHorzRearTrailing},
  };
  // Stops the build when a row is added or lost without this count being changed too.
  static_assert(std::size(kKeys) == 31);
  for (const Key& k : kKeys) ReadKey(node, "CraftSprayConfig", k.name, s.*k.field);
  return true;
}

// --- the initializer's data pass -----------------------------------------------

bool WorldInitializer::LoadWorldData(WorldDataDefinition& wd, KyrCore::ZStackAllocator& staticAlloc,
                                     KyrCore::ZStackAllocator& reloadAlloc, KyrCore::ZAllocator& tempAlloc,
                                     bool loadPurgableOnly) {
  // Set before the loop because the gob branch and the static disc branch both allocate through
  // worldAlloc.
  worldAlloc = staticAlloc;
  zprintf("%s", kBanner);
  zprintf("/   Loading Data files...\n");
  zprintf("%s\n", kBanner);
  for (int c = 0; c < wd.numCategories; ++c) {
    WorldDataCategory* wc = wd.dataCategories[c];
    if (!wc) continue;
    // Must precede the item loop: the constants readers return false and write nothing while the
    // category's config is null.
    wc->config = wd.config;
    // Items that an expansion adds during the pass are post-processed by
    // that expansion, never read again here.
    const int count = wc->numCatItems;
    for (int i = 0; i < count; ++i) {
      WorldDataCategory::DataItem& it = wc->item[i];
      // Only items waiting for a first read or a refresh are handled. An item that loaded in the
      // purgeable pass has moved on to cDataFilesRead, so the static pass does not load it twice.
      if (it.dataState != Cat::cDataNamesRead && it.dataState != Cat::cDataFlaggedForRefresh) continue;
      if (loadPurgableOnly && !it.purgable) continue;
      // The static pass: a purgeable gob item's archive went with the
      // temporary heap (GobLoader::ForgetPurgedGobs); the purgeable pass has
      // already read or reported it.
      if (!loadPurgableOnly && it.purgable && it.loadFromGob && !it.gobFile) continue;
      bool ok;
      // Gob items use world memory in either pass. Disc items choose by category first: unless its
      // gob memory is static, they go to the temporary heap, even when flagged for incremental
      // reload. In a static category that flag selects the reload heap, otherwise world memory.
      if (it.loadFromGob) {
        ok = LoadItemFromGob(*wc, i, worldAlloc);
      } else if (wc->gobMemUsage != Cat::cMemGobStatic) {
        ok = LoadItemFromDisk(*wc, i, tempAlloc);
      } else if (it.incrementalReLoad) {
        ok = LoadItemFromDisk(*wc, i, reloadAlloc);
      } else {
        ok = LoadItemFromDisk(*wc, i, worldAlloc);
      }
      // A failed item is not moved to cDataFilesRead here; if it still waits for reading, a later
      // call of this method tries it again unless one of the skips above applies.
      if (ok) wc->item[i].dataState = Cat::cDataFilesRead;
    }
  }
  zprintf("%s", kBanner);
  zprintf(loadPurgableOnly ? "/   Completed Purgeable Load.\n" : "/   Completed Static Load.\n");
  zprintf("%s", kBanner);
  // True even when items failed; failures show only in the messages and in the items' states.
  return true;
}

// Reads one item, then post-processes it and the items its node expanded into. The result speaks
// for iItem alone: an added item that fails does not change it.
bool WorldInitializer::LoadItemFromGob(WorldDataCategory& wc, int iItem, KyrCore::ZAllocator& alloc) {
  WorldDataCategory::ExpandedNodeItems expanded{nullptr, 0};
  if (!wc.LoadAndExpandNodeData(iItem, alloc, expanded)) return false;
  const bool ok = PostProcessItemLoad(wc, iItem, alloc);
  // Added items are post-processed only after the first one succeeded.
  if (ok && expanded.count > 0) {
    zprintf(" node expanded to %d items.\n", static_cast<int>(expanded.count));
    for (int k = 0; k < expanded.count; ++k) {
      const int added = expanded.iItemsAdded[k];
      // The state is set here because the loop in LoadWorldData took its item count before the
      // expansion and never reaches these items in the same pass.
      if (PostProcessItemLoad(wc, added, alloc)) wc.item[added].dataState = Cat::cDataFilesRead;
    }
  }
  return ok;
}

bool WorldInitializer::LoadItemFromDisk(WorldDataCategory& wc, int iItem, KyrCore::ZAllocator& alloc) {
  // Roomier than the kWorldPathBytes (256) that ConstructFileNameFromEnum works within.
  char fileName[512];
  if (!wc.ConstructFileNameFromEnum(fileName, iItem)) {
    zprintf("<< err: no file name for item %d of category %s\n", iItem, Text(wc.catLabConfigName));
    return false;
  }
  WorldDataCategory::DataItem& it = wc.item[iItem];
  // The data pointer and size go straight into the catalogue item, so post-processing finds them
  // there.
  if (!LoadFile(&it.data, fileName, alloc, it.fileSize, true)) return false;
  return PostProcessItemLoad(wc, iItem, alloc);
}

// Reads a whole disc file into alloc. The caller's data pointer is written only on success, so on
// failure it keeps its earlier value.
bool WorldInitializer::LoadFile(void** ptrToData, const char* fileName, KyrCore::ZAllocator& alloc,
                                unsigned int& fileSize, bool verbose) {
  if (verbose) zprintf("loading %s...\n", Text(fileName));
  unsigned int bytes = 0, allocSize = 0;
  // Reset first, so a missing or empty file reports size 0 rather than the size of an earlier
  // load.
  fileSize = 0;
  void* data = nullptr;
  // The size is asked for before reading, so a null name, an unknown file or an empty one never
  // reaches ReadFile.
  if (fileName && MemStore::GetFileSizes(fileName, &bytes, &allocSize) && bytes > 0) {
    fileSize = bytes;
    data = MemStore::ReadFile("", fileName, alloc);
  }
  // Covers both a file that was not found and one whose read gave nothing back.
  if (!data) {
    if (verbose) zprintf(" << err loading!\n");
    return false;
  }
  *ptrToData = data;
  if (verbose) zprintf(" loaded.\n");
  return true;
}
