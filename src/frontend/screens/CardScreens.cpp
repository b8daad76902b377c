#include "frontend/screens/CardScreens.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/KyrCore/ZLog.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxCardMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/NameEntry.h"

namespace {

constexpr int kPort = 0;
constexpr int kCheckFrames = 60;
constexpr int kListColorSelected = 7;
constexpr int kListColorNormal = 10;
constexpr int kIconAsset = 3405;
constexpr int kIconDatabase = 1;
constexpr int kNarratorCardCue = 5;

constexpr uint16_t kSeasonListFirstID = 5000, kSeasonListHeadingID = 5010;
constexpr uint16_t kDeleteListHeadingID = 5000;

CardScreen* Card(uxscreen* s) { return reinterpret_cast<CardScreen*>(s); }
CardScreen* CurCard() { return Card(gCurScreen); }

uxview* Find(uxscreen* s, uint16_t id) { return UxScreenMgr_FindView(s, id); }

// The player and records prefixes (the first 13 characters of the kinds'
// name templates).
void Prefix(int kind, char out[kUxCardPrefixLen + 1]) {
  out[0] = 0;
  if (!gCardMgr.fileTypes || gCardMgr.numFileTypes <= kind) return;
  std::strncpy(out, gCardMgr.fileTypes[kind].fileName, kUxCardPrefixLen);
  out[kUxCardPrefixLen] = 0;
}

bool HasPrefix(const char* name, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return n > 0 && std::strncmp(name, prefix, n) == 0;
}

// The name the save uses: the temporary player file's.
const char* SaveName() { return TmpGetTempPlayerFile()->playerName; }

bool CardPresent(const CardScreen* s) { return (s->cardState & 1) != 0; }
bool NoCard(const CardScreen* s) { return (s->cardState & cCardState_NoCard) != 0; }
bool FormattedCardPresent(const CardScreen* s) { return CardPresent(s) && UxCardMgr_IsCardFormatted(kPort); }

// The list views (first..first+9): the names, the selected one highlighted.
void ShowList(CardScreen* s, uint16_t first, bool show) {
  const int n = show ? CardScreen_ListPlayerFiles(s) : 0;
  // The list's heading: the view before the first name on the season list,
  // the one after the last on the delete screen.
  Screen_ShowID(&s->head, first == kSeasonListFirstID ? kSeasonListHeadingID : kDeleteListHeadingID, show);
  for (int i = 0; i < kCardListEntries; ++i) {
    uxview* v = Find(&s->head, static_cast<uint16_t>(first + i));
    Screen_SetText(v, i < n ? s->list[i] : "");
    Screen_SetTextColor(v, i == s->curItem ? kListColorSelected : kListColorNormal);
    Screen_Show(v, show && i < n);
  }
}

// Up and Down over the list, wrapping.
void MoveInList(CardScreen* s, uint32_t taps, int count) {
  if (count <= 0) return;
  if (taps & PAD_UP) {
    Screen_PlayMove();
    s->curItem = s->curItem > 0 ? s->curItem - 1 : count - 1;
  } else if (taps & PAD_DOWN) {
    Screen_PlayMove();
    s->curItem = s->curItem + 1 < count ? s->curItem + 1 : 0;
  }
  if (s->curItem >= count) s->curItem = 0;
}

void ToChecking(CardScreen* s) {
  s->state = cState_Initial;
  s->delay = kCheckFrames;
}

// The retry rule of the error states: Cross, or a card seen, checks again.
bool Retry(CardScreen* s, uint32_t taps) {
  if (!(taps & PAD_CROSS) && !CardPresent(s)) return false;
  Screen_PlayAccept();
  ToChecking(s);
  return true;
}

// Leaving: from the memory-card options by the fade (to node 18 or -4),
// else at once with `direct`.
void Leave(CardScreen* s, UxNodeID direct, bool fadeAlways = false) {
  if (s->previous == cNodeMemCardOptID || fadeAlways) {
    s->fadeOutFlag = 1;
    return;
  }
  s->state = cState_NULL;
  s->nextNodeID = direct;
}

void Back(CardScreen* s, UxNodeID direct, bool fadeAlways = false) {
  Screen_PlayBack();
  Leave(s, direct, fadeAlways);
}

// One frame of the leaving fade; the node at 253.
bool RunLeavingFade(CardScreen* s, UxNodeID node) {
  if (!s->fadeOutFlag) return false;
  if (Screen_FadeOut(s->fadeQuad)) {
    s->state = cState_NULL;
    s->nextNodeID = node;
  }
  return true;
}

// The common start of a machine step: the taps, the removal rule.
uint32_t BeginStep(CardScreen* s) {
  const uint32_t taps = Screen_ReadTaps(s->disableInput != 0);
  if (NoCard(s) && !CardScreen_ExemptFromRemoval(s->head.nodeID, s->state)) s->state = cState_NoMemCards;
  return taps;
}

// Counting a busy state's frames: true once the delay has run out.
bool CountDown(CardScreen* s) { return --s->delay <= 0; }

// The checking state's step: its message while the delay runs; true once it
// has run out, the delay started again for the state that follows.
bool CheckDone(CardScreen* s) {
  DisplayMemCardMessage(cState_Initial);
  if (!CountDown(s)) return false;
  s->delay = kCheckFrames;
  return true;
}

// The list state's step: Up and Down over the names; false, and on to no
// player files, when there are none.
bool StepList(CardScreen* s, uint32_t taps) {
  const int n = CardScreen_ListPlayerFiles(s);
  if (n == 0) {
    s->state = cState_NoPlayerFiles;
    return false;
  }
  MoveInList(s, taps, n);
  return true;
}

// The shared part of Init: views, fade quad, the machine on view `machineID`.
void InitCardScreen(uxscreen* screen, uint16_t machineID, UxViewDrawProc machine) {
  CardScreen* s = Card(screen);
  Screen_LoadViews(screen);
  s->fadeQuad = Find(screen, kFadeQuadID);
  if (uxview* v = Find(screen, machineID)) {
    v->drawProc = machine;
    UxView_Attr(v)->visible = 1;
  } else {
    KyrCore::zprintf("<< err: the card screen of node %d has no view %d for its machine\n", screen->nodeID, machineID);
  }
  s->state = cState_Initial;
  s->delay = kCheckFrames;
  s->fadeOutFlag = 0;
  s->nextNodeID = cNodeIsProcessing;
  s->cardState = UxCardMgr_GetState(kPort);
  s->previous = Screen_PreviousNode();
  s->curItem = s->curItem2 = 0;
  Screen_ChoosePad(-1);
}

// The shared part of Process: fade in, poll the card.
void ProcessCardScreen(CardScreen* s) {
  if (!s->fadeOutFlag) Screen_FadeIn(s->fadeQuad);
  UxCardMgr_Process();
  s->cardState = UxCardMgr_GetState(kPort);
}

void ShowPair(uxscreen* screen, uint16_t a, uint16_t b, bool show) {
  Screen_ShowID(screen, a, show);
  Screen_ShowID(screen, b, show);
}

bool RecordsFileCached(int slot) { return gCardMgr.dir[slot].numFilesPerType[1] > 0; }

// Card lists the cached file names of the player kind.
bool PlayerFileExists(const char* name) { return MemCard_PlayerFileExists(kPort, name); }

// The determining step the season list and delete files share.
void DetermineListState(CardScreen* s) {
  if (FormattedCardPresent(s)) {
    const int n = CardScreen_ListPlayerFiles(s);
    KyrCore::zprintf("player files: %d", n);
    for (int i = 0; i < n; ++i) KyrCore::zprintf(" %s", s->list[i]);
    KyrCore::zprintf("\n");
    s->state = cState_MemCardSlot1;
  } else {
    s->state = UxCardMgr_IsCardFormatted(kPort) ? cState_NoMemCards : cState_NoPlayerFiles;
  }
}

// The end states of a card screen's machine and where Triangle leaves them
// for (no node: Triangle does nothing there).
struct CardEndStates {
  State failed;                        // the screen's own failure
  State recheck;                       // nothing to act on: Cross checks again
  State unknown;                       // where a state the machine does not know goes
  UxNodeID noCardBack;                 // Triangle without a card
  std::optional<UxNodeID> failedBack;  // Triangle on the failure
  UxNodeID recheckBack;                // Triangle on the recheck state
  bool fadeAlways;                     // Triangle leaves by the fade from anywhere
};

// The tail every card machine shares: no card and the failure retry (Cross,
// or a card seen), the recheck state checks again on Cross, both cards work
// as slot 1, no state waits, any other state goes to `unknown`.
void RunEndState(CardScreen* s, uint32_t taps, const CardEndStates& e) {
  const State st = s->state;
  if (st == cState_NoMemCards || st == e.failed) {
    DisplayMemCardMessage(st);
    if (Retry(s, taps)) return;
    const std::optional<UxNodeID> back = st == cState_NoMemCards ? e.noCardBack : e.failedBack;
    if ((taps & PAD_TRIANGLE) && back) Back(s, *back, e.fadeAlways);
  } else if (st == e.recheck) {
    DisplayMemCardMessage(st);
    if (taps & PAD_CROSS) {
      Screen_PlayAccept();
      ToChecking(s);
    } else if (taps & PAD_TRIANGLE) {
      Back(s, e.recheckBack, e.fadeAlways);
    }
  } else if (st == cState_MemCardBoth) {
    s->state = cState_MemCardSlot1;
  } else if (st != cState_NULL) {
    s->state = e.unknown;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared pieces.

int CardScreen_ListPlayerFiles(CardScreen* s) {
  char prefix[kUxCardPrefixLen + 1];
  Prefix(0, prefix);
  std::memset(s->list, 0, sizeof s->list);
  const UxCardDir& d = gCardMgr.dir[kPort];
  int n = 0;
  for (int i = 0; i < d.numEntries && i < kUxCardDirEntries && n < kCardListEntries; ++i) {
    const char* name = d.dir[i].fileName;
    if (std::strlen(name) < kUxCardPrefixLen || !HasPrefix(name, prefix)) continue;
    std::strncpy(s->list[n], name + kUxCardPrefixLen, kUxCardMaxNameLen);
    s->list[n][kUxCardMaxNameLen] = 0;
    ++n;
  }
  s->numGameFiles = n;
  return n;
}

bool CardScreen_ExemptFromRemoval(UxNodeID node, State state) {
  if (state == cState_Initial || state == cState_NULL) return true;
  switch (node) {
    case cNodeSeasonListID:
    case cNodeLoadPlayerFileID:
      return state == cState_LoadPlayerFile || state == cState_LoadSuccess || state == cState_LoadFailed;
    case cNodeLoadRecordsID:
      return state == cState_LoadRecords || state == cState_LoadSuccess || state == cState_LoadFailed;
    case cNodeDeleteFilesID:
      return state == cState_Delete || state == cState_DeleteSuccess || state == cState_DeleteFailed;
    case cNodeResetRecordsID:
      return state == cState_ResetRecords || state == cState_ResetSuccess || state == cState_ResetFailed;
    case cNodeFESaveConfirmID:
    case cNodeSaveConfirmID:
      return state == cState_CheckNumFiles || state == cState_ActualSave || state == cState_SaveSuccess ||
             state == cState_SaveFailed;
    default: return false;
  }
}

int MemCard_GetRequiredClusters(int slot) {
  const UxCardDir& d = gCardMgr.dir[slot];
  if (d.numEntries == 0 && !d.defaultRecord) return 8 + 16 + 39;
  int kb;
  if (d.numFilesPerType[1] > 0)
    kb = d.numFilesPerType[0] > 0 ? 0 : 8;
  else
    kb = 24;
  if (!d.newFileCanBeCreatedWithoutClusterAdjustment) ++kb;
  return kb;
}

void MemCard_QueryCard(int slot, int required, int fileType, MemCardCheckInfo* info) {
  UxCardMgr_BuildDir(slot, 0, gCardMgr.dirName);
  if (required < 0) required = fileType == 0 ? MemCard_GetRequiredClusters(slot) : GetRequiredClusters(slot);
  info->_requiredSpace = required;
  int freeKb = 0, status = kUxCardCheckNoCard;
  info->_success = UxCardMgr_PreGameCheckCard(slot, required, &freeKb, &status);
  info->_freeSpace = freeKb;
  info->_retCode = status;
  info->_numGameFiles = status == kUxCardCheckNoCard ? 0 : gCardMgr.dir[slot].numFilesPerType[fileType];
}

bool NeedToDisplayBootScreen() {
  MemCardCheckInfo info{};
  MemCard_QueryCard(kPort, -1, 0, &info);
  bool show = false;
  switch (info._retCode) {
    case kUxCardCheckNoCard:
    case kUxCardCheckUnformatted: show = true; break;
    case kUxCardCheckNoSpace: show = info._numGameFiles == 0; break;
    default: break;
  }
  KyrCore::zprintf("boot check: slot 1 %s (status %d, %d KB free, %d KB required)\n",
                   show ? "cannot take a save" : "can take a save", info._retCode, info._freeSpace,
                   info._requiredSpace);
  return show;
}

void InitMemoryCardIcon() {
  if (!gCardMgr.fileTypes) return;
  UxAssetMgr_SetAssetDef(kIconDatabase);
  const UxAssetHeader* asset = UxAssetMgr_GetAsset(kIconAsset);
  if (asset) {
    auto* types = const_cast<UxFileType*>(gCardMgr.fileTypes);
    for (int i = 0; i < gCardMgr.numFileTypes; ++i) {
      types[i].icon = reinterpret_cast<const uint8_t*>(asset) + sizeof(UxAssetHeader);
      types[i].iconSize = static_cast<int32_t>(asset->size);
    }
  } else {
    KyrCore::zprintf("..warning: no memory-card icon (asset %d of database %d)\n", kIconAsset, kIconDatabase);
  }
  UxAssetMgr_SetAssetDef(0);
}

// ---------------------------------------------------------------------------
// Memory-card options (node 18).

namespace {
constexpr uint16_t kOptItemIDs[5] = {5002, 5003, 5004, 5005, 5006};
constexpr int32_t kOptItemNodes[5] = {cNodeFESaveConfirmID, cNodeLoadPlayerFileID, cNodeDeleteFilesID,
                                      cNodeLoadRecordsID, cNodeResetRecordsID};
MemCardOptScreen* Opt(uxscreen* s) { return reinterpret_cast<MemCardOptScreen*>(s); }
}  // namespace

void MemCardOptInit(uxscreen* screen) {
  MemCardOptScreen* s = Opt(screen);
  Screen_LoadViews(screen);
  Screen_InitMenu(screen, &s->menu, s->menuItems, kOptItemIDs, 5, kOptItemNodes);
  s->panel = Find(screen, 5001);
  s->fadeQuad = Find(screen, kFadeQuadID);
  Screen_ClearFlags(&s->flags);
  Screen_SelectByPreviousNode(&s->menu, s->fadeQuad);
  Screen_ChoosePad(-1);
  Screen_Narrate(kNarratorCardCue);
}

UxNodeID MemCardOptProcess(uxscreen* screen) {
  MemCardOptScreen* s = Opt(screen);
  Screen_MarkMenuItems(&s->menu);
  const UxNodeID forward = s->menu.numItems ? s->menu.items[s->menu.curItem].id : cNodeGoBack;
  return Screen_MenuFrame(&s->menu, &s->flags, s->fadeQuad, s->panel, forward);
}

// ---------------------------------------------------------------------------
// Season list (nodes 7 and 20).

namespace {
constexpr uint16_t kSeasonListFirst = 5000;
constexpr uint16_t kSeasonListMachine = 5013;
}  // namespace

void SeasonListInit(uxscreen* screen) {
  InitCardScreen(screen, kSeasonListMachine, SeasonList_DisplayStateMachine);
  CardScreen* s = Card(screen);
  Screen_CutCamera(1);
  if (s->previous == cNodeMemCardOptID) Screen_SetFade(s->fadeQuad, kFadeOpaque);
  ShowList(s, kSeasonListFirst, false);
}

void SeasonList_DisplayStateMachine(uxview*) {
  CardScreen* s = CurCard();
  if (!s) return;
  s->nextNodeID = cNodeIsProcessing;
  if (RunLeavingFade(s, cNodeMemCardOptID)) return;
  const uint32_t taps = BeginStep(s);
  switch (s->state) {
    case cState_Initial:
      if (CheckDone(s)) DetermineListState(s);
      break;
    case cState_MemCardSlot1:
      if (!StepList(s, taps)) break;
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        std::memcpy(s->fileName, s->list[s->curItem], sizeof s->fileName);
        s->state = cState_LoadPlayerFile;
        s->delay = kCheckFrames;
      } else if (taps & PAD_TRIANGLE) {
        Back(s, cNodeGoBack);
      }
      break;
    case cState_LoadPlayerFile:
      DisplayMemCardMessage(cState_LoadPlayerFile);
      if (!CountDown(s)) break;
      Screen_PlayAccept();
      KyrCore::zprintf("loading player file %s\n", s->fileName);
      if (!TmpReadPlayer1Data(s->fileName)) {
        s->state = cState_LoadFailed;
        break;
      }
      TmpSyncTempPlayerFile();
      TmpSyncBackupPlayerFile();
      if (g_HyAppFeDB.mode == cModeSeason) {
        TmpCopyFEDataFromPlayerFile(1);
        SyncFrontEndRiderOutfit();
      } else {
        std::memcpy(g_HyAppFeDB.playerName, s->fileName, sizeof g_HyAppFeDB.playerName);
        g_HyAppFeDB.playerName[7] = 0;
      }
      g_HyAppFeDB.playerFileLoaded = 1;
      s->state = cState_LoadSuccess;
      break;
    case cState_LoadSuccess:
      DisplayMemCardMessage(cState_LoadSuccess);
      if (!(taps & PAD_CROSS)) break;
      Screen_PlayAccept();
      if (s->previous == cNodeMemCardOptID) {
        s->fadeOutFlag = 1;
      } else {
        s->state = cState_NULL;
        if (g_HyAppFeDB.mode == cModeSeason)
          s->nextNodeID = TmpGetTempPlayerFile()->activeWorldTour ? UxNodeID{cNodeGoForward} : UxNodeID{cNodeRiderSelectID};
        else
          s->nextNodeID = cNodeNumPlayerSelectID;
      }
      break;
    default:
      RunEndState(s, taps,
                  {.failed = cState_LoadFailed, .recheck = cState_NoPlayerFiles, .unknown = cState_NoPlayerFiles,
                   .noCardBack = cNodeGoBack, .failedBack = s->previous, .recheckBack = s->previous,
                   .fadeAlways = false});
      break;
  }
}

UxNodeID SeasonListProcess(uxscreen* screen) {
  CardScreen* s = Card(screen);
  ProcessCardScreen(s);
  const State st = s->state;
  ShowPair(screen, 5015, 5016, st == cState_LoadSuccess);
  ShowPair(screen, 5017, 5018, st == cState_NoMemCards || st == cState_NoPlayerFiles || st == cState_LoadFailed);
  ShowPair(screen, 5019, 5020, st == cState_MemCardSlot1);
  ShowList(s, kSeasonListFirst, st == cState_MemCardSlot1);
  return s->nextNodeID;
}

// ---------------------------------------------------------------------------
// Load records (node 19).

namespace {
// Load and reset records end alike: back to the options by the fade.
CardEndStates RecordsEndStates(State failed) {
  return {.failed = failed, .recheck = cState_NoRecordsFile, .unknown = cState_NoRecordsFile,
          .noCardBack = cNodeGoBack, .failedBack = cNodeGoBack, .recheckBack = cNodeGoBack, .fadeAlways = true};
}
}  // namespace

void LoadRecordsInit(uxscreen* screen) {
  InitCardScreen(screen, 5002, LoadRecords_DisplayStateMachine);
  Screen_Narrate(kNarratorCardCue);
}

void LoadRecords_DisplayStateMachine(uxview*) {
  CardScreen* s = CurCard();
  if (!s) return;
  s->nextNodeID = cNodeIsProcessing;
  if (RunLeavingFade(s, cNodeGoBack)) return;
  const uint32_t taps = BeginStep(s);
  switch (s->state) {
    case cState_Initial:
      if (!CheckDone(s)) break;
      if (FormattedCardPresent(s))
        s->state = cState_MemCardSlot1;
      else
        s->state = UxCardMgr_IsCardFormatted(kPort) ? cState_NoMemCards : cState_NoRecordsFile;
      break;
    case cState_MemCardSlot1:
      s->delay = kCheckFrames;
      s->state = RecordsFileCached(kPort) ? cState_LoadAsk : cState_NoRecordsFile;
      break;
    case cState_LoadAsk:
      DisplayMemCardMessage(cState_LoadAsk);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        s->state = cState_LoadRecords;
      } else if (taps & PAD_TRIANGLE) {
        Back(s, cNodeGoBack, true);
      }
      break;
    case cState_LoadRecords:
      DisplayMemCardMessage(cState_LoadRecords);
      if (!CountDown(s)) break;
      if (TmpReadRecordData()) {
        TmpSyncTempRecordFile();
        s->state = cState_LoadSuccess;
      } else {
        s->state = cState_LoadFailed;
      }
      break;
    case cState_LoadSuccess:
      DisplayMemCardMessage(cState_LoadSuccess);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        g_HyAppFeDB.recordFileLoaded = 1;
        s->fadeOutFlag = 1;
      }
      break;
    default: RunEndState(s, taps, RecordsEndStates(cState_LoadFailed)); break;
  }
}

UxNodeID LoadRecordsProcess(uxscreen* screen) {
  CardScreen* s = Card(screen);
  ProcessCardScreen(s);
  const State st = s->state;
  ShowPair(screen, 5044, 5045, st == cState_LoadSuccess);
  ShowPair(screen, 5046, 5047, st == cState_NoMemCards || st == cState_LoadFailed || st == cState_NoRecordsFile);
  ShowPair(screen, 5049, 5048, st == cState_LoadAsk);
  return s->nextNodeID;
}

// ---------------------------------------------------------------------------
// Delete files (node 22).

namespace {
constexpr uint16_t kDeleteListFirst = 5001;
constexpr uint16_t kDeletePrompt = 5049;
}  // namespace

void DeleteFilesInit(uxscreen* screen) {
  InitCardScreen(screen, 5012, DeleteFiles_DisplayStateMachine);
  ShowList(Card(screen), kDeleteListFirst, false);
  Screen_Narrate(kNarratorCardCue);
}

void DeleteFiles_DisplayStateMachine(uxview*) {
  CardScreen* s = CurCard();
  if (!s) return;
  s->nextNodeID = cNodeIsProcessing;
  if (s->fadeOutFlag) return;  // Process runs the fade
  const uint32_t taps = BeginStep(s);
  switch (s->state) {
    case cState_Initial:
      if (CheckDone(s)) DetermineListState(s);
      break;
    case cState_MemCardSlot1:
      if (!StepList(s, taps)) break;
      std::memcpy(s->fileName, s->list[s->curItem], sizeof s->fileName);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        s->state = cState_DeleteAsk;
        s->delay = kCheckFrames;
      } else if (taps & PAD_TRIANGLE) {
        Back(s, cNodeGoBack, true);
      }
      break;
    case cState_DeleteAsk:
      DisplayMemCardMessage_DeleteConfirm(s->fileName);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        s->state = cState_Delete;
      } else if (taps & PAD_TRIANGLE) {
        Screen_PlayBack();
        s->curItem = 0;
        ToChecking(s);
      }
      break;
    case cState_Delete:
      DisplayMemCardMessage(cState_Delete);
      if (!CountDown(s)) break;
      Screen_PlayAccept();
      if (CardPresent(s) && PlayerFileExists(s->fileName)) {
        char path[kUxCardPrefixLen + kUxCardMaxNameLen + 1];
        Prefix(0, path);
        std::strncat(path, s->fileName, kUxCardMaxNameLen);
        const int r = UxCardMgr_Delete(kPort, path);
        KyrCore::zprintf("deleting player file %s: %s\n", s->fileName, r == 0 ? "done" : "failed");
        CardScreen_ListPlayerFiles(s);
        s->curItem = 0;
        s->state = r == 0 ? cState_DeleteSuccess : cState_DeleteFailed;
      } else {
        s->state = cState_DeleteFailed;
      }
      break;
    case cState_DeleteSuccess:
      DisplayMemCardMessage(cState_DeleteSuccess);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        s->curItem = 0;
        ToChecking(s);
      }
      break;
    default:
      // A failed delete stays until Cross or a card retries it.
      RunEndState(s, taps,
                  {.failed = cState_DeleteFailed, .recheck = cState_NoPlayerFiles, .unknown = cState_NoPlayerFiles,
                   .noCardBack = cNodeGoBack, .failedBack = std::nullopt, .recheckBack = cNodeGoBack,
                   .fadeAlways = true});
      break;
  }
}

UxNodeID DeleteFilesProcess(uxscreen* screen) {
  CardScreen* s = Card(screen);
  ProcessCardScreen(s);
  const State st = s->state;
  int32_t text = -1;
  int16_t x = 0;
  uint16_t companion = 0;
  if (st == cState_NoMemCards || st == cState_NoPlayerFiles) {
    text = 3965, x = 423, companion = 5045;
  } else if (st == cState_DeleteAsk) {
    text = 3973, x = 413, companion = 5046;
  } else if (st == cState_MemCardSlot1) {
    text = 2533, x = 373, companion = 5047;
  } else if (st == cState_DeleteSuccess || st == cState_DeleteFailed) {
    text = 2530, x = 543, companion = 5048;
  }
  uxview* prompt = Find(screen, kDeletePrompt);
  if (prompt && text >= 0) {
    UxStaticTextView_SetTextID(prompt, text);
    UxViewMgr_Locate(prompt, x, prompt->y);
  }
  Screen_Show(prompt, text >= 0);
  for (uint16_t id = 5045; id <= 5048; ++id) Screen_ShowID(screen, id, id == companion);
  ShowList(s, kDeleteListFirst, st == cState_MemCardSlot1);
  if (s->fadeOutFlag && Screen_FadeOut(s->fadeQuad)) {
    s->state = cState_NULL;
    return cNodeGoBack;
  }
  return s->nextNodeID;
}

// ---------------------------------------------------------------------------
// Reset records (node 23).

void ResetRecordsInit(uxscreen* screen) { InitCardScreen(screen, 5000, ResetRecords_DisplayStateMachine); }

void ResetRecords_DisplayStateMachine(uxview*) {
  CardScreen* s = CurCard();
  if (!s) return;
  s->nextNodeID = cNodeIsProcessing;
  if (RunLeavingFade(s, cNodeGoBack)) return;
  const uint32_t taps = BeginStep(s);
  switch (s->state) {
    case cState_Initial: {
      if (!CheckDone(s)) break;
      const bool records = RecordsFileCached(kPort);
      if (FormattedCardPresent(s))
        s->state = records ? cState_MemCardSlot1 : cState_NoRecordsFile;
      else
        s->state = UxCardMgr_IsCardFormatted(kPort) ? cState_NoMemCards : cState_NoRecordsFile;
      break;
    }
    case cState_MemCardSlot1: s->state = cState_ResetAsk; break;
    case cState_ResetAsk:
      DisplayMemCardMessage(cState_ResetAsk);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        s->delay = 100;
        s->curItem = 0;
        s->state = cState_ResetRecords;
      } else if (taps & PAD_TRIANGLE) {
        Back(s, cNodeGoBack, true);
      }
      break;
    case cState_ResetRecords:
      DisplayMemCardMessage(cState_ResetRecords);
      if (!CountDown(s)) break;
      TmpInitRecordData();
      if (TmpSaveRecordData()) {
        TmpSyncTempRecordFile();
        TmpSyncBackupRecordFile();
        s->state = cState_ResetSuccess;
      } else {
        s->state = cState_ResetFailed;
      }
      break;
    case cState_ResetSuccess:
      DisplayMemCardMessage(cState_ResetSuccess);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        s->fadeOutFlag = 1;
      }
      break;
    default: RunEndState(s, taps, RecordsEndStates(cState_ResetFailed)); break;
  }
}

UxNodeID ResetRecordsProcess(uxscreen* screen) {
  CardScreen* s = Card(screen);
  ProcessCardScreen(s);
  ShowPair(screen, 5049, 5048, s->state == cState_ResetAsk);
  return s->nextNodeID;
}

// ---------------------------------------------------------------------------
// Save confirm (nodes 21 and 42).

namespace {

// The space check: the verdict for the current card.
State SaveVerdict(CardScreen* s) {
  s->freeSpace = UxCardMgr_FreeClusters(kPort);
  s->reqdSpace = GetRequiredClusters(kPort);
  const bool exists = PlayerFileExists(SaveName());
  return MemCard_SaveVerdict(s->freeSpace, s->reqdSpace, exists, MemCard_CountPlayerFiles(kPort));
}

}  // namespace

void SaveConfirmInit(uxscreen* screen) {
  InitCardScreen(screen, 5000, SaveConfirm_DisplayStateMachine);
  CardScreen* s = Card(screen);
  if (s->previous == cNodeMemCardOptID) Screen_SetFade(s->fadeQuad, kFadeOpaque);
}

void SaveConfirm_DisplayStateMachine(uxview*) {
  CardScreen* s = CurCard();
  if (!s) return;
  s->nextNodeID = cNodeIsProcessing;
  if (RunLeavingFade(s, cNodeMemCardOptID)) return;
  const uint32_t taps = BeginStep(s);
  switch (s->state) {
    case cState_Initial:
      if (!CheckDone(s)) break;
      if (!NameEntry_NameIsSet(SaveName()))
        s->state = cState_NoPlayerFilesToSave;
      else if (UxCardMgr_IsCardFormatted(kPort))
        s->state = CardPresent(s) ? cState_MemCardSlot1 : cState_NoMemCards;
      else
        s->state = cState_Unformatted;
      break;
    case cState_MemCardSlot1:
      if (!CardPresent(s)) {
        s->state = cState_NoMemCards;
      } else if (!UxCardMgr_IsCardFormatted(kPort)) {
        s->state = cState_Unformatted;
      } else {
        s->state = SaveVerdict(s);
      }
      break;
    case cState_Unformatted:
      DisplayMemCardMessage(cState_Unformatted);
      if (taps & PAD_SQUARE) {
        Screen_PlayAccept();
        s->delay = 20;
        s->curItem2 = 0;
        s->state = cState_Formatting;
      } else if (taps & PAD_TRIANGLE) {
        Back(s, cNodeGoBack);
      }
      break;
    case cState_Formatting:
      DisplayMemCardMessage(cState_Formatting);
      if (!CountDown(s)) break;
      UxCardMgr_FormatCard(kPort);
      s->cardState = UxCardMgr_GetState(kPort);
      s->state = cState_Save;
      s->delay = 30;
      break;
    case cState_SaveAsk1:
    case cState_SaveAsk2:
      DisplayMemCardMessage(s->state);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        s->delay = 30;
        s->curItem2 = 0;
        s->state = cState_Save;
      } else if (taps & PAD_TRIANGLE) {
        Back(s, cNodeGoBack);
      }
      break;
    case cState_Save: s->state = cState_CheckSpace; break;
    case cState_CheckSpace: {
      const State v = SaveVerdict(s);
      s->state = v == cState_NotEnoughSpace ? cState_NotEnoughSpace : cState_CheckNumFiles;
      break;
    }
    case cState_CheckNumFiles:
      if (SaveVerdict(s) == cState_FileLimit) {
        s->state = cState_FileLimit;
        break;
      }
      DisplayMemCardMessage(cState_ActualSave);
      if (CountDown(s)) s->state = cState_ActualSave;
      break;
    case cState_ActualSave: {
      DisplayMemCardMessage(cState_ActualSave);
      FeDB& db = g_HyAppFeDB;
      TmpSyncRecordFile();
      bool ok = TmpMergeRecordData() != 0;
      if (ok) {
        TmpSyncPlayerFile();
        TmpSyncBackupPlayerFile();
        ok = TmpSavePlayer1Data(SaveName()) != 0;
      }
      if (ok) {
        // Cleared only once both files are on the card.
        db.newDataNotSaved = 0;
        db.newAbsTimeRecord_Player1 = db.newAbsScoreRecord_Player1 = 0;
        db.newPerTimeRecord_Player1 = db.newPerScoreRecord_Player1 = 0;
        db.newAbsTimeRecord_Player2 = db.newAbsScoreRecord_Player2 = 0;
        db.newPerTimeRecord_Player2 = db.newPerScoreRecord_Player2 = 0;
      }
      KyrCore::zprintf("saving player file %s: %s\n", SaveName(), ok ? "done" : "failed");
      s->state = ok ? cState_SaveSuccess : cState_SaveFailed;
      break;
    }
    case cState_SaveSuccess:
      DisplayMemCardMessage(cState_SaveSuccess);
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        Leave(s, cNodeGoBack);
      }
      break;
    case cState_NotEnoughSpace:
      if (!CardPresent(s)) {
        s->state = cState_NoMemCards;
        break;
      }
      DisplayMemCardMessage_NotEnoughSpace(GetRequiredClusters(kPort));
      if (taps & PAD_CROSS) {
        Screen_PlayAccept();
        ToChecking(s);
      } else if (taps & PAD_TRIANGLE) {
        g_HyAppFeDB.newDataNotSaved = 0;
        Back(s, cNodeGoBack);
      }
      break;
    case cState_NoPlayerFilesToSave:
      DisplayMemCardMessage(cState_NoPlayerFilesToSave);
      if (taps & PAD_CROSS) Back(s, cNodeGoBack);
      break;
    default:
      // Slot 2 alone is no card for the save.
      RunEndState(s, taps,
                  {.failed = cState_SaveFailed, .recheck = cState_FileLimit, .unknown = cState_NoMemCards,
                   .noCardBack = cNodeGoBack, .failedBack = cNodeGoBack, .recheckBack = cNodeGoBack,
                   .fadeAlways = false});
      break;
  }
}

UxNodeID SaveConfirmProcess(uxscreen* screen) {
  CardScreen* s = Card(screen);
  ProcessCardScreen(s);
  const State st = s->state;
  ShowPair(screen, 5044, 5045, st == cState_SaveSuccess || st == cState_NoPlayerFilesToSave);
  ShowPair(screen, 5046, 5047,
           st == cState_NoMemCards || st == cState_SaveFailed || st == cState_NotEnoughSpace ||
               st == cState_FileLimit);
  ShowPair(screen, 5049, 5048, st == cState_SaveAsk1 || st == cState_SaveAsk2);
  ShowPair(screen, 5042, 5043, st == cState_Unformatted);
  return s->nextNodeID;
}

// ---------------------------------------------------------------------------
// Boot memory-card check (node 45).

namespace {

BootMemCardCheckScreen* Boot(uxscreen* s) { return reinterpret_cast<BootMemCardCheckScreen*>(s); }
BootMemCardCheckScreen* CurBoot() { return Boot(gCurScreen); }

const char* SlotName() { return gPadMgr.IsMultiTapConnected(0) ? "1-A" : "1"; }

void BootText(int y, int width, const char* text) {
  UxGraphicsMgr_MoveTo(20, static_cast<int16_t>(y));
  UxTextMgr_DrawText(text, -1, width, 0);
}

void BootQuery(BootMemCardCheckScreen* s) { MemCard_QueryCard(kPort, -1, 0, &s->_cardInfo[0]); }

// The verdict needs no choice: enough space, or a save to overwrite.
bool BootCardOk(const MemCardCheckInfo& c) {
  return c._retCode == kUxCardCheckOk || (c._retCode == kUxCardCheckNoSpace && c._numGameFiles > 0);
}

void BootShowMenu(BootMemCardCheckScreen* s, bool show) {
  for (int i = 0; i < 2; ++i) {
    Screen_Show(s->menuItems[i].view, show);
    if (s->menuItems[i].view) UxView_Attr(s->menuItems[i].view)->enabled = show ? 1 : 0;
  }
}

void BootDisplayResults(BootMemCardCheckScreen* s) {
  const MemCardCheckInfo& c = s->_cardInfo[0];
  char line[96];
  std::snprintf(line, sizeof line, "MEMORY CARD slot %s", SlotName());
  BootText(45, 640, line);
  int y = 75;
  if (c._retCode == kUxCardCheckNoCard || c._retCode == kUxCardCheckUnformatted) {
    BootText(y, 600, "Not Available");
  } else {
    std::snprintf(line, sizeof line, "%dKB free", c._freeSpace < 0 ? 0 : c._freeSpace);
    BootText(y, 600, line);
    std::snprintf(line, sizeof line, "%dKB required", c._requiredSpace);
    y = 95;
    BootText(y, 600, line);
    y = 115;
    if (c._retCode == kUxCardCheckOk) {
      BootText(y, 600, "OK");
      BootShowMenu(s, false);
      return;
    }
    if (c._numGameFiles > 0) {
      BootText(y, 600, "Existing Save - OK");
      BootShowMenu(s, false);
      return;
    }
    BootText(y, 600, "Not enough free space");
  }
  BootShowMenu(s, true);
  y += 50;
  if (c._retCode == kUxCardCheckUnformatted) {
    BootText(y, 600, "The memory card (8MB) is not");
    BootText(y + 20, 600, "formatted.  What would you like to do?");
  } else {
    BootText(y, 600, "A memory card (8MB) with");
    std::snprintf(line, sizeof line, "at least %dKB free is required to save the", c._requiredSpace);
    BootText(y + 20, 600, line);
    BootText(y + 40, 600, "application data.  What would you like to do?");
  }
}

}  // namespace

void BootMemCardCheckInit(uxscreen* screen) {
  BootMemCardCheckScreen* s = Boot(screen);
  Screen_LoadViews(screen);
  static constexpr uint16_t kIDs[2] = {5002, 5003};
  Screen_InitMenu(screen, &s->menu, s->menuItems, kIDs, 2, nullptr);
  if (uxview* v = Find(screen, 5000)) v->drawProc = BootMemCardCheck_Display_DrawProc;
  s->nextNodeID = cNodeIsProcessing;
  s->_state = 0;
  s->_delay = 0;
  Screen_ChoosePad(-1);
}

UxNodeID BootMemCardCheckProcess(uxscreen* screen) {
  BootMemCardCheckScreen* s = Boot(screen);
  switch (s->_state) {
    case 0: s->_state = 1; break;
    case 1:
      BootShowMenu(s, false);
      Screen_ShowID(screen, 5004, false);
      Screen_ShowID(screen, 5005, false);
      BootQuery(s);
      s->_delay = 80;
      s->_state = 2;
      break;
    case 2:
      if (--s->_delay <= 0) {
        s->_state = 5;
        s->_delay = 80;
      }
      break;
    case 5: {
      Screen_MarkMenuItems(&s->menu);
      const uint32_t taps = Screen_ReadTaps();
      if (!BootCardOk(s->_cardInfo[0]) && (taps & kPadUpOrDown)) {
        Screen_PlayMove();
        UxMenuMgr_ProcessViewMenu(&s->menu, taps);
      }
      break;
    }
    default: break;
  }
  return s->nextNodeID;
}

void BootMemCardCheck_Display_DrawProc(uxview*) {
  BootMemCardCheckScreen* s = CurBoot();
  if (!s) return;
  gPort->font = kMemCardMessageFont;
  gPort->textColor = kMemCardMessageColor;
  gPort->spaceAfter = 1;
  if (s->_state == 1 || s->_state == 2) {
    char line[64];
    std::snprintf(line, sizeof line, "Checking MEMORY CARD slot %s...", SlotName());
    BootText(45, 600, line);
    return;
  }
  if (s->_state != 5) return;
  BootDisplayResults(s);
  if (BootCardOk(s->_cardInfo[0])) return;
  if (!(Screen_ReadTaps() & PAD_CROSS)) return;
  Screen_PlayAccept();
  if (s->menu.curItem == 0) {
    s->nextNodeID = cNodeIntroIntroID;
  } else {
    BootQuery(s);
    s->nextNodeID = cNodeGoForward;
  }
}

// ---------------------------------------------------------------------------
// Check for game files (node 46).

namespace {

constexpr uint16_t kGameFilesMachine = 5004;

void Finish(CardScreen* s) {
  KyrCore::zprintf("game files: %s\n", g_HyAppFeDB.recordFileLoaded ? "records loaded" : "no records loaded");
  s->state = cState_NULL;
  s->nextNodeID = cNodeGoForward;
  s->disableInput = 1;
}

}  // namespace

void CheckForGameFilesInit(uxscreen* screen) {
  InitCardScreen(screen, kGameFilesMachine, CheckForGameFiles_DisplayStateMachine);
  CardScreen* s = Card(screen);
  static constexpr uint16_t kIDs[2] = {5000, 5001};
  Screen_InitMenu(screen, &s->menu, s->menuItems, kIDs, 2, nullptr);
  s->menuItems[2].view = Find(screen, 5002);
  s->menuItems[3].view = Find(screen, 5003);
  Screen_ShowID(screen, 4999, false);
  s->state = cState_Initial;
  s->delay = kCheckFrames;
  s->disableInput = 0;
  UxMenuMgr_SelectItemByID(&s->menu, s->previous);
}

void CheckForGameFiles_DisplayStateMachine(uxview*) {
  CardScreen* s = CurCard();
  if (!s || s->state == cState_NULL) return;
  s->nextNodeID = cNodeIsProcessing;
  switch (s->state) {
    case cState_Initial:
      if (!CheckDone(s)) break;
      MemCard_QueryCard(0, -1, 1, &s->_cardInfo[0]);
      MemCard_QueryCard(1, -1, 1, &s->_cardInfo[1]);
      if (s->_cardInfo[0]._retCode == kUxCardCheckNoCard)
        s->state = s->_cardInfo[1]._retCode == kUxCardCheckNoCard ? cState_NoRecords : cState_MemCardSlot2;
      else
        s->state = s->_cardInfo[1]._retCode == kUxCardCheckNoCard ? cState_MemCardSlot1 : cState_MemCardBoth;
      break;
    case cState_MemCardSlot1:
      if (s->_cardInfo[0]._retCode == kUxCardCheckUnformatted)
        s->state = cState_Unformatted;
      else
        s->state = s->_cardInfo[0]._numGameFiles > 0 ? cState_LoadRecords : cState_NoRecords;
      break;
    case cState_MemCardBoth: s->state = cState_MemCardSlot1; break;
    case cState_Unformatted:
    case cState_MemCardSlot2: s->state = cState_NoRecords; break;
    case cState_NoRecords:
      DisplayMemCardMessage(cState_NoRecords);
      if (--s->delay <= 40) Finish(s);
      break;
    case cState_LoadRecords:
      DisplayMemCardMessage(cState_LoadRecords);
      if (!CountDown(s)) break;
      if (TmpReadRecordData()) {
        TmpSyncTempRecordFile();
        TmpSyncBackupRecordFile();
        g_HyAppFeDB.recordFileLoaded = 1;
        Finish(s);
      } else {
        s->state = cState_LoadFailed;
        s->delay = kCheckFrames;
      }
      break;
    case cState_LoadFailed:
      DisplayMemCardMessage(cState_LoadFailed);
      if (CountDown(s)) Finish(s);
      break;
    default: Finish(s); break;
  }
}

UxNodeID CheckForGameFilesProcess(uxscreen* screen) {
  CardScreen* s = Card(screen);
  UxCardMgr_Process();
  s->cardState = UxCardMgr_GetState(kPort);
  return s->nextNodeID;
}
