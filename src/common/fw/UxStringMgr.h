// The UI framework's string manager: a string-table asset of the current
// database made into the array of strings that string ids index.
//
// Making a table current turns its offsets into string addresses in place
// (once: the table's count then reads 0 and the count is kept in its pad, so
// a second call only makes it current again). An id outside the table gives
// the empty string.
#pragma once

#include "common/fw/UxGraphicsMgr.h"

// No string table.
void UxStringMgr_Init();
// Makes the string-table asset with that id current; nothing happens when
// the current database has no such asset (or it is not a sound string table).
void UxStringMgr_SetTable(UxID id);
// The string with that id; the empty string when there is no table or the id
// lies outside it.
const char* UxStringMgr_GetString(UxID id);
// Strings in the current table (0 without one).
uint32_t UxStringMgr_GetCount();
