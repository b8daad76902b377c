// The records screen (node 24, from the option menu): the best-five tables
// of the records file for one course at a time, the combo times and scores
// or the race times and trick scores. Left and right change the course
// (wrapping), up and down switch both tables. Also the front end's time
// text, which the records and the race's screens share.
//
// Callers: the front end's screen table. Missing views are skipped; rider
// bytes outside the rider table show no name. Nothing here fails.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct HyRecordFile;

struct ViewRecordsScreen {
  uxscreen head;
  uxviewmenu menu;              // not set up
  uxviewmenuitem menuItems[2];  // 0 the course name, 1 the fade quad
  HyRecordFile* recordFile;
  int32_t mode;       // 0 combo tables, 1 race and trick tables
  int32_t currLevel;  // 0-7: course id - 1
  int32_t fadeOutFlag;
};

void ViewRecordsInit(uxscreen* screen);
UxNodeID ViewRecordsProcess(uxscreen* screen);

namespace FrontEnd {
// "M:SS.hh" below ten minutes, "MM:SS.hh" from ten (hundredths cut, not
// rounded); negative or not-a-number times read 0, times beyond 99:59.99
// read 99:59.99. `text` holds at least 16 bytes.
void FormatTime(char* text, float seconds);
}  // namespace FrontEnd
