// The speech database (.sdb): a tree of blob tables read in place. A path of
// condition keys leads from the root table to a leaf whose records are
// alternative sentences, each a list of 12-byte phrase locations in the
// speaker's phrase file (.SDF). SndDb walks the tree for a condition tree,
// picks one sentence (frequency rules, a shuffled order that avoids repeats)
// and resolves parameterised phrases.
//
// Callers: the dialog speakers (game/audio Dialog), one SndDb per speaker.
// Owns nothing: the blob (loaded by the application, whole file) and the
// condition-node buffer belong to the caller. The blob must stay writable:
// the shuffle position and the once-only flag live in the loaded sentences.
//
// Failures: Init validates the whole tree before it is used (every header
// and record inside its table, records 4-byte aligned, leaf records
// multiples of 12, phrase types 0..4, nesting at most kMaxDepth deep); a
// damaged blob is refused with one line naming the file and the database then
// answers no sentence (error 3). Run-time failures are error codes (Error()),
// never crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// One table of a blob; all words little-endian uint32.
namespace BlobTable {

struct Header {
  uint32_t tableType;  // 1 leaf (records are sentences), else branch
  uint32_t date;
  uint32_t numberRecords;
  uint32_t recordLn;  // fixed record length; 0: directory of {length, offset, key}
  uint32_t tableSize;
  uint32_t isIndexMapped;
};
static_assert(sizeof(Header) == 24);

// Record i and its length, or null when i >= numberRecords.
uint8_t* GetRecord(const Header* table, uint32_t i, uint32_t* len);
uint32_t GetRecordLn(const Header* table, uint32_t i);
// The first directory entry whose key equals key; false for a fixed-length
// table or an absent key.
bool GetIndexFromMap(const Header* table, uint32_t key, uint32_t* i);

}  // namespace BlobTable

class BlobDB {
 public:
  struct Node {
    uint8_t* ptr = nullptr;  // the record, null when not found
    uint32_t size = 0;
    bool leaf = false;        // the table holding the record is a leaf
    uint32_t trueIndex = 0;   // the record's directory position
  };
  explicit BlobDB(BlobTable::Header* header = nullptr) : _header(header) {}
  // Key mapping through the directory when the table is index mapped,
  // otherwise the key is the index.
  static Node GetNode(const BlobTable::Header* table, uint32_t key);
  Node GetNodeSingle(uint32_t key) const { return GetNode(_header, key); }
  Node GetNodeSingleIgnoreMap(uint32_t i) const;
  // Follows n keys from the table; a leaf met before the last key gives an
  // empty node.
  Node GetNode(const uint32_t* path, int n) const;

  BlobTable::Header* _header;
};

// One phrase of a sentence.
struct SndDbLoc {
  uint32_t word0;  // params 6 bits each (bits 0-23), type bits 24-31; a plain phrase: its address
  uint32_t word1;  // plain: size; parameterised: attribute bits 0-31
  uint32_t word2;  // parameterised: attribute bits 32-63

  static constexpr uint32_t kNoSubject = 63;
  uint32_t type() const { return word0 >> 24; }
  uint32_t param(int i) const { return (word0 >> (6 * i)) & 63; }
  uint32_t address() const { return word0; }  // plain phrases only
  uint32_t followupMode() const { return word1 & 7; }
  uint32_t frequencyMode() const { return (word1 >> 3) & 7; }
  bool isExcited() const { return (word1 >> 6) & 1; }
  uint32_t shuffleIndex() const { return (word1 >> 16) & 0xFF; }
  bool oneTimeDone() const { return (word1 >> 24) & 1; }
  void setShuffleIndex(uint32_t v) { word1 = (word1 & ~0xFF0000u) | ((v & 0xFF) << 16); }
  void setOneTimeDone(bool v) { word1 = (word1 & ~(1u << 24)) | (v ? 1u << 24 : 0); }
};
static_assert(sizeof(SndDbLoc) == 12);

enum eSentenceFrequency { cFreqAlways = 0, cFreqOnce = 1, cFreqRare = 2, cFreqNever = 3 };

class SndDb {
 public:
  struct Sentence {
    SndDbLoc* phrases = nullptr;
    uint32_t numberPhrases = 0;
  };
  // 24 bytes whatever the pointer size: children are 32-bit links (a node's
  // position in the buffer + 1; 0 none).
  struct ConditionNode {
    uint32_t nodeEnum;
    uint32_t subNodes[4];
    uint32_t numberSubNodes;
  };
  static_assert(sizeof(ConditionNode) == 24);

  enum eError {
    cErrNone = 0, cErrNoSentences = 1, cErrUnableToCreateConditions = 2, cErrInvalidConditions = 3,
    cErrInvalidSubjectType = 4, cErrInvalidSubjectValue = 5, cErrUnsetSubjectValue = 6, cErrInvalidPath = 7
  };
  static constexpr int kMaxDepth = 16;
  static constexpr int kMaxSentences = 256;

  SndDb() = default;
  // Validates blob (blobBytes long, name for the diagnostic) and keeps it;
  // false (and no database) when it is damaged or missing. buffer holds
  // bufferBytes / 24 condition nodes; familyMap may be null.
  bool Init(void* blob, size_t blobBytes, const char* name, void* buffer, uint32_t bufferBytes,
            const uint32_t* familyMap);
  // The random draws (an unsigned 32-bit value a call); without one every
  // draw is 0.
  void SetRandom(std::function<uint32_t()> rand) { rand_ = std::move(rand); }

  // Checks a whole blob; on failure why names the first fault.
  static bool Validate(const void* blob, size_t bytes, const char** why);

  void ResetConditions() { _numberNodes = 0; }
  ConditionNode* BeginConditions();
  ConditionNode* SetConditions(const int32_t* path, int n, ConditionNode* parent);

  int GetSentences(const ConditionNode* root, Sentence* out, int max);
  int GetSentence(const ConditionNode* root, Sentence* out);
  // Resolves in into out (room for capacity phrases; further ones are
  // dropped). Without subject tables a parameterised phrase with a subject
  // stops with error 4.
  void ResolveSentence(const Sentence& in, Sentence* out, uint32_t capacity, uint32_t subjectKey,
                       const uint32_t* subjectTables, const uint32_t* subjectValues);

  int Error() const { return _error; }
  int NumberUnmatchedConditions() const { return _numberUnmatchedConditionNodes; }
  void ClearErr() { _error = 0; _numberUnmatchedConditionNodes = 0; }
  static const char* ErrorName(int error);
  bool Loaded() const { return _blobDB._header != nullptr; }

  BlobDB _blobDB;
  ConditionNode* _buffer = nullptr;
  uint32_t _maxNumberNodes = 0;
  uint32_t _numberNodes = 0;
  int _error = 0;
  int _numberUnmatchedConditionNodes = 0;
  uint32_t _prevFirstParamFamily = 0;
  const uint32_t* _paramFamilyMap = nullptr;
  int32_t _nonRandomSentence = -1;
  int32_t _nonRandomSubject = -1;
  int32_t _testSubjectValue = 0;

 private:
  uint32_t Rand() { return rand_ ? rand_() : 0; }
  ConditionNode* NodeAt(uint32_t link) const { return link ? &_buffer[link - 1] : nullptr; }
  ConditionNode* NewNode(uint32_t key);
  bool FindSubNodeBranch(const BlobTable::Header* table, const ConditionNode* cond, BlobTable::Header** child,
                         uint32_t* which);
  bool Eligible(const SndDbLoc& first);
  uint32_t PickSubjectParam(const SndDbLoc& loc, uint32_t prevFamily);
  std::function<uint32_t()> rand_;
};
