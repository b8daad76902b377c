#include "common/fw/UxStringMgr.h"

#include "common/KyrCore/ZLog.h"
#include "common/fw/UxAssetMgr.h"
#include "platform/mem/Memory.h"

using KyrCore::zprintf;

namespace {

// pad[1] of a table whose offsets have become addresses; pad[0] then holds
// the count.
constexpr uint32_t kRelocatedMark = 0x52525453u;  // "STRR"

uint32_t* gStringTable = nullptr;
uint32_t gStringCount = 0;

}  // namespace

void UxStringMgr_Init() {
  gStringTable = nullptr;
  gStringCount = 0;
}

void UxStringMgr_SetTable(UxID id) {
  UxAssetHeader* h = UxAssetMgr_GetAsset(id);
  if (!h) return;
  if (h->type != cAssetStringTable) {
    zprintf("<< err: asset %d is not a string table (type %u)\n", id, h->type);
    return;
  }
  auto* st = reinterpret_cast<UxStringTableAsset*>(h);
  auto* table = reinterpret_cast<uint32_t*>(st + 1);
  if (st->numStrings >= 1) {
    // The database passed its checks when it was made current: every offset
    // names a terminated string inside the asset.
    const uint8_t* text = reinterpret_cast<const uint8_t*>(table + st->numStrings);
    for (uint32_t i = 0; i < st->numStrings; ++i) table[i] = Host::Mem::ToAddr(text + table[i]);
    st->pad[0] = st->numStrings;
    st->pad[1] = kRelocatedMark;
    st->numStrings = 0;
  }
  gStringTable = table;
  gStringCount = st->pad[1] == kRelocatedMark ? st->pad[0] : 0;
}

const char* UxStringMgr_GetString(UxID id) {
  if (!gStringTable) return gStrNull;
  if (id < 0 || static_cast<uint32_t>(id) >= gStringCount) {
    zprintf("<< err: string %d is not in the current table of %u strings\n", id, gStringCount);
    return gStrNull;
  }
  return Host::Mem::FromAddr<const char>(gStringTable[id]);
}

uint32_t UxStringMgr_GetCount() { return gStringTable ? gStringCount : 0; }
