// The collision-region file (".CRG"): a course's (or an animated object's)
// regions as one little-endian image, and its validating loader.
//
// Layout: CollisionRegionFileHeader (ident 207, version, filesize, count),
// then numRegions CollisionRegionParams records of 72 bytes; directly after
// a static (object type 0) mesh record (shape code 4) comes its
// CollisionMeshData blob. Any other record is followed by the next record.
//
// Who calls it: the world initializer on a loaded course file and the
// animated-object loader on the image embedded in its parameter record.
//
// What it owns: nothing. The records and blobs are used in place by the
// regions, so the image must outlive them; the region objects and the two
// pointer arrays come from the caller's allocator.
//
// How it fails: Validate refuses, naming the file and the first fault, an
// image whose ident is not 207, whose records or blobs leave the image,
// whose mesh faces name vertices beyond the mesh or number more than 32767,
// whose values are not finite, or whose region boxes leave the world bound
// (kCollisionWorldLimit on every axis); Load makes no region from such an
// image. A material above the craft's collision classes is recorded as the
// default material.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/CollisionRegion.h"

namespace KyrCore {
class ZAllocator;
}

struct CollisionRegionFileHeader {
  int32_t ident;  // kCollisionRegionFileIdent
  int32_t version;   // not read
  int32_t filesize;  // not read
  int32_t numRegions;
};
static_assert(sizeof(CollisionRegionFileHeader) == 16);

constexpr int32_t kCollisionRegionFileIdent = 207;
// Every region box lies within +-kCollisionWorldLimit on every axis.
constexpr float kCollisionWorldLimit = 8192.0f;
// Mesh face ranges are int16.
constexpr int kMaxCollisionMeshFaces = 32767;

// The regions made from one file.
struct CollisionRegionList {
  CollisionRegion** solids = nullptr;  // object type 0
  int nSolids = 0;
  CollisionRegion** triggers = nullptr;  // object type != 0
  int nTriggers = 0;
};

namespace CollisionRegionFile {

// Checks an image of `size` bytes (see the file comment). On failure reports
// "<name>: damaged region file: <fault>" through zprintf and, when given,
// into diagnostic; the image is left untouched.
bool Validate(const void* image, size_t size, const char* name, char* diagnostic = nullptr,
              size_t diagnosticSize = 0);

// Validates the image, then creates its regions in place: solids and
// triggers in file order, each static mesh with its blob inflated and its box
// computed. The image must lie in console memory and is changed (mesh
// pointers and order, materials above the classes). False, with nothing
// made, for a damaged image.
bool Load(void* image, size_t size, const char* name, KyrCore::ZAllocator* alloc, CollisionRegionList& out,
          char* diagnostic = nullptr, size_t diagnosticSize = 0);

}  // namespace CollisionRegionFile
