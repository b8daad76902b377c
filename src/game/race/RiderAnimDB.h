// The rider animation database (".AS" files): every clip a rider plays, as
// the file stores it and as it is used in place once relocated. The world
// loader reads "HyAnimG" for a race or "HyAnimFe" for the front end, hands
// the image to WrapDB::Relocate once, and passes the WrapDB on to the
// animated riders and the presentation riders, which read the records
// through the accessors below and never change them.
//
// File layout (little-endian, offsets in bytes from the start of the file):
//   header (32 bytes): four {pointer slot (0 in the file), offset to a
//     section}: plain clips, trick clips, fall clips, presentation clips;
//   section (24-byte WrapHyRecordDB header, then numClassInstances records
//     of sizeOfSingleClassHeader bytes back to back);
//   records (HyAni 36, HyTrickAni 136, HyFallAni 56, HyPresentationAni 40
//     bytes) whose name, clip (`data`) and, in tricks, chord-string words
//     hold offsets from the file start;
//   strings (NUL-ended) and clip frame blocks (KyrEngine::ZAniHeader, 8- or
//     16-bit packing; AnimStack.h) anywhere after the header.
// Relocation turns every section offset into the section's address in its
// pointer slot, sets each section's objBp to its first record and adds the
// file's address to every record's pointer words.
//
// The database owns nothing: it lives in the image the loader read and
// lasts as long as that image. Relocate checks the whole image before it
// changes a byte and refuses a damaged one with a message naming the file;
// a refused image is left as it was and nothing in it may be used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Animation/AnimLib/AnimStack.h"
#include "platform/mem/Ptr32.h"

// --- records (each begins with the clip head `Ani`: uniqueId, name,
// frameSpeed, data, so the pose stack samples any of them) ---

// A plain clip: the riding clips (records 0 to 5 by position) and the
// sub-animations played while riding.
struct HyAni : Ani {
  int32_t riderId;        // -1: every rider
  int32_t animType;       // 1..7: sub-animation group (0 for the riding clips)
  int32_t keypress;       // chord that plays it while riding, 0 none
  int32_t transSpeedIn;   // frames of the blend in (>= 1)
  int32_t transSpeedOut;  // frames of the blend out (>= 1)

  // Positions of the riding clips in the plain section.
  static constexpr int kLeaning = 0;
  static constexpr int kRiding = 1;
  static constexpr int kBumpUp = 2;
  static constexpr int kLeaningCompressed = 3;
  static constexpr int kLeaningExtended = 4;
  static constexpr int kBumpDown = 5;
  static constexpr int kRidingClips = 6;
  // Sub-animation groups (animType).
  static constexpr int kSubDive = 1;
  static constexpr int kTurbo = 2;
  static constexpr int kTaunt = 3;
  static constexpr int kIdle = 4;
  static constexpr int kCelebrate = 5;
  static constexpr int kDisappointed = 6;
  static constexpr int kRaceEtc = 7;
};
static_assert(sizeof(HyAni) == 36);

// A trick clip: gear-up, apex loop, alternative (tweak) loop and gear-down,
// with up to three fall windows. Frame numbers count from 1.
struct HyTrickAni : Ani {
  Ptr32<char> keyPressChordStr;  // the chord as text, e.g. "L1+R1"
  int32_t keyPressChord;         // chord bits (kChord*)
  int32_t startAnimFm;
  int32_t earliestGracefulEntryFm;
  int32_t trickPointsStartFm;
  int32_t animLoopStartFm;
  int32_t animLoopEndFm;
  float secondsUntilAltLoop;
  int32_t animAltLoopStartFm;
  int32_t animAltLoopEndFm;
  int32_t earliestGracefulExitFm;
  int32_t normalGracefulExitFm;
  int32_t lastFmToLandTrick;          // not used in play
  int32_t loopSpeedMulitplierPercent;
  int32_t transitionFmSpeed;          // frames of the blend in or out (>= 1)
  int32_t earlyEntryPercentSpeedup;   // not used in play
  int32_t apexLoopExitFrameOffset;    // frames before animLoopStartFm
  int32_t fallOne, fallOneStartFm, fallOneEndFm;        // end -1: to the end
  int32_t fallTwo, fallTwoStartFm, fallTwoEndFm;
  int32_t fallThree, fallThreeStartFm, fallThreeEndFm;
  int32_t specialPlayFlag;  // kLoopingTrick, kPlayOnceTrick, kHeldAtExit
  int32_t pointsPerSecondApex;
  int32_t pointsPerSecondTweak;
  int32_t riderSpecificTrickId;  // -1: every rider, else the owner's rider id

  static constexpr int kChordL2 = 1;
  static constexpr int kChordR2 = 2;
  static constexpr int kChordL1 = 4;
  static constexpr int kChordR1 = 8;
  static constexpr int kChordSquare = 16;

  static constexpr int kLoopingTrick = 0;
  static constexpr int kPlayOnceTrick = 1;
  static constexpr int kHeldAtExit = 2;

  // A fall window without a fall: type kNoFall, frames 0 and 0.
  static constexpr int kNoFall = -1;
  static constexpr int kToTheEnd = -1;
};
static_assert(sizeof(HyTrickAni) == 136);

// A fall clip: from riding (fallType 0, chosen by impact direction and
// strength) or named by a trick's fall window.
struct HyFallAni : Ani {
  int32_t fallType;
  float fallAngleMin, fallAngleMax;  // degrees 0..360; min > max wraps past 0
  float minHitMag, maxHitMag;        // maxHitMag -1: no upper bound
  int32_t transSpeedIn, transSpeedOut;  // frames of the blends (>= 1)
  int32_t flyStartFm, flyEndFm;         // the airborne part; equal: never flies
  float timeToReset;                    // seconds; 0: when the clip ends

  static constexpr int kFallFromRiding = 0;
  static constexpr float kNoUpperBound = -1.0f;
};
static_assert(sizeof(HyFallAni) == 56);

// A presentation clip for the scenes before and after a race.
struct HyPresentationAni : Ani {
  int32_t riderId;
  int32_t presentationType;  // the presentation state it serves, 0..5
  int32_t soundStartFm;      // frame at which its speech starts
  int32_t soundPlayerId;
  int32_t soundPhraseTypeId;
  int32_t soundPhraseId;
};
static_assert(sizeof(HyPresentationAni) == 40);

// --- sections ---

// The 24-byte header of a section; its records follow it.
template <class Record>
struct WrapHyRecordDB {
  int32_t sizeOfSingleClassHeader;  // sizeof(Record)
  int32_t numClassInstances;        // records in the section
  int32_t offsetForPointerData;
  int32_t sizeOfPointerData;
  int32_t totalSizeOfClass;
  Ptr32<Record> objBp;  // the first record once relocated

  int Count() const { return numClassInstances; }
  // Record i; i must lie in 0..Count()-1.
  Record* Get(int i) const { return objBp.get() + i; }
};
using WrapHyAniDB = WrapHyRecordDB<HyAni>;
using WrapHyTrickAniDB = WrapHyRecordDB<HyTrickAni>;
using WrapHyFallAniDB = WrapHyRecordDB<HyFallAni>;
using WrapHyPresentationAniDB = WrapHyRecordDB<HyPresentationAni>;
static_assert(sizeof(WrapHyAniDB) == 24 && sizeof(WrapHyTrickAniDB) == 24);
static_assert(sizeof(WrapHyFallAniDB) == 24 && sizeof(WrapHyPresentationAniDB) == 24);

// --- the database ---

// The 32-byte file header; once relocated, the database itself. A section
// pointer may be null in a database built in memory (the front end's copy of
// presentation clips): its accessors then report no records.
struct WrapDB {
  Ptr32<WrapHyAniDB> wrapHyAniDB;
  int32_t oWrapHyAniDB;
  Ptr32<WrapHyTrickAniDB> wrapHyTrickAniDB;
  int32_t oWrapHyTrickAniDB;
  Ptr32<WrapHyFallAniDB> wrapHyFallAniDB;
  int32_t oWrapHyFallAniDB;
  Ptr32<WrapHyPresentationAniDB> wrapHyPresentationAniDB;
  int32_t oWrapHyPresentationAniDB;

  int NumAnis() const { return wrapHyAniDB ? wrapHyAniDB->Count() : 0; }
  int NumTrickAnis() const { return wrapHyTrickAniDB ? wrapHyTrickAniDB->Count() : 0; }
  int NumFallAnis() const { return wrapHyFallAniDB ? wrapHyFallAniDB->Count() : 0; }
  int NumPresentationAnis() const { return wrapHyPresentationAniDB ? wrapHyPresentationAniDB->Count() : 0; }
  // Record i of a section; null outside 0..count-1.
  HyAni* GetAni(int i) const { return i >= 0 && i < NumAnis() ? wrapHyAniDB->Get(i) : nullptr; }
  HyTrickAni* GetTrickAni(int i) const { return i >= 0 && i < NumTrickAnis() ? wrapHyTrickAniDB->Get(i) : nullptr; }
  HyFallAni* GetFallAni(int i) const { return i >= 0 && i < NumFallAnis() ? wrapHyFallAniDB->Get(i) : nullptr; }
  HyPresentationAni* GetPresentationAni(int i) const {
    return i >= 0 && i < NumPresentationAnis() ? wrapHyPresentationAniDB->Get(i) : nullptr;
  }

  static constexpr int kSections = 4;
  static constexpr int kMaxBones = AnimStackElement::cMaxBones;

  // Checks the file image of fileSize bytes at `file` (it must lie in console
  // memory, 4-byte aligned) and relocates it in place. Refused, with a
  // "<< err: " diagnostic naming fileName and the fault, and null returned:
  // a header or section outside the file or misaligned; a pointer slot that
  // is not 0 (an image relocated before); a record size that is not this
  // format's; records running past the end; a name, chord text or clip
  // outside the file; a string without its NUL inside the file; a clip with
  // no frames, no bones or more than kMaxBones, or whose frames (by its
  // header's count and packing) run past the end; a frame number outside
  // the clip; a frameSpeed that is not a positive number; a blend of fewer
  // than 1 frame; a uniqueId that is not the record's position; fewer than
  // six plain records. When `why` is given it receives the same message.
  static WrapDB* Relocate(void* file, uint32_t fileSize, const char* fileName, char* why = nullptr,
                          size_t whySize = 0);
  // The same check without relocating, on an image anywhere in memory (the
  // writer checks what it writes with it). True when Relocate would take it.
  static bool Check(const void* file, uint32_t fileSize, const char* fileName, char* why = nullptr,
                    size_t whySize = 0);
};
static_assert(sizeof(WrapDB) == 32);
