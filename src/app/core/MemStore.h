// The data store: the memory partition with the compiled-in configuration,
// the UI pools, the asset and speech databases read at start-up, and the
// file reads that loaders use.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/MemPartition.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrCore/ZLog.h"
#include "game/config/Config.h"

class MemStore : public MemPartition {
 public:
  static constexpr int32_t kCardPoolSize = 24576;

  MemStore();

  // The whole start-up of the store: configuration, partition, configuration
  // archive, pools, presentation heap, asset and speech databases. False
  // when a required file cannot be read or the block cannot be taken; the
  // file is named on standard error.
  bool AppInit();
  // Phase changes. Each empties and zero-fills the game heap; false when the
  // game heap has no room (the partition is then unchanged) or, for FeInit
  // with loadFeAdb, when the front-end database cannot be read or is
  // damaged; either is said on standard error.
  bool FeInit(bool loadFeAdb, const char* label);
  bool GameInit(const char* label);
  bool MoviePlayerInit();
  // A game load is complete: the temporary heap is capped.
  void FinishedInit();

  // Bump allocation from the application (PAlloc) or game (Alloc) heap; a
  // request the heap cannot hold ends the program with a message naming it.
  void* PAlloc(unsigned int size, int alignLog2);
  void* PAlloc(unsigned int size) { return PAlloc(size, 4); }
  void* Alloc(unsigned int size, int alignLog2);
  void* Alloc(unsigned int size) { return Alloc(size, 4); }

  // The file system the reads below go through: the application's.
  static void SetFileSystem(KyrCore::ZFileSystem* fs);
  static KyrCore::ZFileSystem* GetFileSystem();

  // Reads the whole file folder + name (the two joined must fit 127
  // characters) from the files root into memory from the allocator; null on
  // failure.
  static void* ReadFile(const char* folder, const char* name, KyrCore::ZAllocator& allocator);
  static void* ReadFileHost(const char* folder, const char* name, KyrCore::ZAllocator& allocator);
  // Reads ceil(size / 2048) whole sectors from the file's start into dest,
  // which must hold them all. A size below 1 is refused.
  static bool ReadFile(const char* path, int ignored, int size, void* dest);
  static bool GetFileSizes(const char* path, unsigned int* bytes, unsigned int* allocSize);
  // How messages name the file folder + name: its path below the files root,
  // the device path it is read from and, for a disc file, the host file (or
  // where it would be under the disc folder when it is missing).
  static std::string Where(const char* folder, const char* name);

  // The one way archives are read: whole, then checked (Gobs::Gob::Validate)
  // before anything uses them. A missing or damaged archive is reported on
  // standard error with what is wrong and where the file is; null.
  void* ReadArchive(const char* what, const char* folder, const char* name, KyrCore::ZAllocator& allocator);

  Config config;
  KyrCore::ZfHeapAllocator aiHeapAllocator;
  void* fePoolPtr;
  void* cardPoolPtr;
  void* feAdb;
  void* creditsAdb;
  void* introAdb;
  void* gameAdb;
  void* cvSdb;
  void* narSdb;
  void* ppSdb;
  void* configGob;
  void* commonGob;
  void* commonGobP;
  void* gameGob;
  void* gameGobP;
  void* aiHeapBuffer;
  void* feLogoAdb;
  KyrCore::MemStats previousMemStats;
  int32_t reportCount;

 private:
  // SetState(cGameInit), saying on standard error when there is no room.
  bool EnterPhase(const char* label);
  // A file start-up cannot do without: a failed read is reported and named.
  void* ReadRequired(const char* what, const char* folder, const char* name, KyrCore::ZAllocator& allocator);
  // A UI asset database, read whole and checked against its file's size; a
  // damaged one is reported, named and not kept (null). A required one that
  // cannot be read is reported as ReadRequired does.
  void* ReadDatabase(const char* what, const char* name, KyrCore::ZAllocator& allocator, bool required);
};
