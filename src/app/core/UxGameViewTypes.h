// The records of the game's own view types, registered with the
// view-definition manager from type 100 on: the text wipe (two texts typed
// in and out a couple of characters a frame), the race-start count-down and
// the loading picture (a standard texture view). The screens read them; the
// procedures and the registration tables are the program's
// (app/UxGameViews.h).
#pragma once

#include <cstdint>

#include "common/fw/UxViewTypes.h"

enum UxGameViewTypes : uint32_t {
  cVlViewTextWipe = 100,
  cVlViewCountdown = 101,
  cVlViewLoading = 102,
  cNumViewTypes = 103,
};

// Text flag of the wipe texts: hand the text to the text box.
constexpr uint32_t cUxWipeTextInTextBox = 0x10000;
// The typed part of a wipe text: at most this many characters (longer texts
// are cut there), with its terminator.
constexpr int cUxWipeTextBufferSize = 20;
// The count-down's number text, with its terminator.
constexpr int cUxCountdownNumberSize = 4;

struct UxTextWipeViewAttr {
  UxViewAttr view;
  int32_t textID1;
  uint32_t textFlags1;
  int32_t fontID1;
  int32_t textColorID1;
  int32_t textID2;
  uint32_t textFlags2;
  int32_t fontID2;
  int32_t textColorID2;
  int32_t spaceAfter;
};
static_assert(sizeof(UxTextWipeViewAttr) == 60);

struct UxTextWipeView {
  uxview head;
  UxTextWipeViewAttr attr;
  const char* text1;
  const char* text2;
  uint8_t textLength1, textLength2;
  int8_t curLength1, curLength2;  // the typing positions
  uint8_t doneFlag1, doneFlag2, doneBackFlag;
  char tempText1[cUxWipeTextBufferSize];  // the part typed so far
  char tempText2[cUxWipeTextBufferSize];
};

struct UxCountdownViewAttr {
  UxViewAttr view;
  uint32_t textFlags;
  int32_t fontID;
  int32_t textColorID;
  int16_t startNumber;
  int16_t pad;
  float interval;  // seconds
};
static_assert(sizeof(UxCountdownViewAttr) == 44);

struct UxCountdownView {
  uxview head;
  UxCountdownViewAttr attr;
  float startTime, elapsedTime;  // seconds on the hardware timer
  int32_t numIntervalsPassed;
  UxColor textColor;
  char number[cUxCountdownNumberSize];
  int32_t num;  // the number shown
  float delay;  // the lead-in, seconds of game time
};
