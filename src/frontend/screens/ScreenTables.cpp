/*
 * Constant tables that tie each screen id to the size of its record and the procedures that run
 * it. An id is used as the index, so an entry's position is its meaning and must follow the order
 * of the screen ids in GameScrnNodes.h. Most entries go through Std, which fills in the shared
 * destructor, transition and drawing and leaves a screen to supply its record type, init and
 * process. Modal dialogs are written out in full because they bring their own drawing and other
 * procedures. Nothing here runs or changes at run time.
 */
#include "frontend/screens/ScreenTables.h"

#include "app/standins/Screens.h"
#include "common/fw/UxDialog.h"
#include "common/fw/UxFrontEndMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "frontend/screens/CardScreens.h"
#include "frontend/screens/CraftSelect.h"
#include "frontend/screens/InGameOptions.h"
#include "frontend/screens/IntroScreens.h"
#include "frontend/screens/LoadingScreen.h"
#include "frontend/screens/MainMenus.h"
#include "frontend/screens/NameEntry.h"
#include "frontend/screens/OptionScreens.h"
#include "frontend/screens/PauseMenu.h"
#include "frontend/screens/PostRaceOptions.h"
#include "frontend/screens/RaceScreens.h"
#include "frontend/screens/ResultsScreens.h"
#include "frontend/screens/RecordsScreen.h"
#include "frontend/screens/RiderSelect.h"
#include "frontend/screens/TrackSelect.h"
#include "frontend/FeDB.h"
#include "common/fw/GameScrnNodes.h"

namespace {

// A screen with the standard destructor, transition and drawing.
constexpr UxScreenInfo Std(uint32_t size, UxScreenProc init, UxScreenProcessProc process,
                           UxScreenTransitionProc transition = StdTransitionScreen) {
  // The arguments are not in field order: process is the third argument but the fifth field. The
  // rider select, for example, becomes its size, RiderSelectInit, StdScreenDestructor,
  // StdTransitionScreen, RiderSelectProcess, StdDrawScreen. The size must be that of the record
  // which init and process cast the screen to, or they would reach beyond it.
  return {size, init, StdScreenDestructor, transition, process, StdDrawScreen};
}

// Takes no arguments, so every entry made with it has the same record and behaviour; giving such a
// screen its own code means replacing the entry with a Std call in the same position.
constexpr UxScreenInfo Standin() { return Std(sizeof(StandinScreen), StandinScreenInit, StandinScreenProcess); }

}  // namespace

// Front-end screens. The array length is fixed by cScreenMax: one entry too many does not compile,
// but one too few leaves the last records zeroed, with null procedures, and without an error. A
// new screen therefore needs its id and its entry added at the same position. The dialog comes
// last and uses a plain uxdialog as its record.
const UxScreenInfo gScreenObjInfoTable[cScreenMax] = {
    Std(sizeof(MainMenuScreen), AttractMainMenuInit, AttractMainMenuProcess),  // main menu
    Std(sizeof(ModeSelectScreen), ModeSelectInit, ModeSelectProcess),          // mode select
    Std(sizeof(RaceTypeSelectScreen), RaceTypeSelectInit, RaceTypeSelectProcess),  // race type
    Std(sizeof(RescueTypeSelectScreen), RescueTypeSelectInit, RescueTypeSelectProcess),  // rescue type
    Std(sizeof(SeasonSelectScreen), SeasonSelectInit, SeasonSelectProcess),    // season select
    Std(sizeof(SeasonConfirmScreen), SeasonConfirmInit, SeasonConfirmProcess),  // season confirm
    Std(sizeof(SeasonListScreen), SeasonListInit, SeasonListProcess),          // season list
    Std(sizeof(NumPlayerSelectScreen), NumPlayerSelectInit, NumPlayerSelectProcess),  // number of players
    Std(sizeof(NameEntryScreen), NameEntryInit, NameEntryProcess),             // name entry
    Std(sizeof(RiderSelectScreen), RiderSelectInit, RiderSelectProcess),      // rider select
    Std(sizeof(CraftSelectScreen), CraftSelectInit, CraftSelectProcess),      // craft select
    Std(sizeof(TrackSelectScreen), TrackSelectInit, TrackSelectProcess),      // track select
    Std(sizeof(RescueSelectScreen), RescueSelectInit, RescueSelectProcess),   // rescue select
    Std(sizeof(OptionMenuScreen), OptionMenuInit, OptionMenuProcess),  // option menu
    Std(sizeof(SoundOptScreen), SoundOptInit, SoundOptProcess),  // sound options
    Std(sizeof(GameOptScreen), GameOptInit, GameOptProcess),  // game options
    Std(sizeof(ControllerOptScreen), ControllerOptInit, ControllerOptProcess),  // controller options
    Std(sizeof(MemCardOptScreen), MemCardOptInit, MemCardOptProcess),          // memory-card options
    Std(sizeof(LoadRecordsScreen), LoadRecordsInit, LoadRecordsProcess),       // load records
    Std(sizeof(SaveConfirmScreen), SaveConfirmInit, SaveConfirmProcess),       // save confirm
    Std(sizeof(DeleteFilesScreen), DeleteFilesInit, DeleteFilesProcess),       // delete files
    Std(sizeof(ResetRecordsScreen), ResetRecordsInit, ResetRecordsProcess),    // reset records
    Std(sizeof(ViewRecordsScreen), ViewRecordsInit, ViewRecordsProcess),  // view records
    Std(sizeof(LoadingScreen), LoadingScreenInit, LoadingScreenProcess),  // loading the game
    {sizeof(uxdialog), StdModalDialogInit, StdModalDialogDestroy, StdTransitionScreen, StdModalDialogProcess,
     StdModalDialogDraw},
};

// In-game screens, indexed by their own set of ids, so an index from the front-end table means a
// different screen here. The pause menu and the results share the PauseMenuScreen record and
// differ only in init and process, so a change to that struct affects both. Save confirm reuses
// the front end's record and procedures unchanged and must work under either table. Loading the
// front end passes its own transition in place of the standard one.
const UxScreenInfo gInGameScreenObjInfoTable[cInGameScreenMax] = {
    Std(sizeof(PreRaceFlyThruScreen), PreRaceFlyThruInit, PreRaceFlyThruProcess),  // fly-through
    Std(sizeof(PreRaceTauntsScreen), PreRaceTauntsInit, PreRaceTauntsProcess),     // pre-race taunts
    Std(sizeof(PreRaceInfoScreen), PreRaceInfoInit, PreRaceInfoProcess),           // pre-race information
    Std(sizeof(PreRaceStartScreen), PreRaceStartInit, PreRaceStartProcess),        // start
    Std(sizeof(PostRaceTauntsScreen), PostRaceTauntsInit, PostRaceTauntsProcess),  // post-race taunts
    Std(sizeof(PauseMenuScreen), PauseGameMenuInit, PauseGameMenuProcess),         // pause menu
    Std(sizeof(InGameOptionMenuScreen), InGameOptionMenuInit, InGameOptionMenuProcess),  // in-game options
    Std(sizeof(InGameCtrlMenuScreen), InGameCtrlMenuInit, InGameCtrlMenuProcess),        // in-game controller
    Std(sizeof(PauseMenuScreen), PostGameMenuInit, PostGameMenuProcess),           // results
    Std(sizeof(LoadingFEScreen), LoadingFEInit, LoadingFEProcess, LoadingFETransition),  // loading the front end
    Std(sizeof(OverallInfoScreen), OverallInfoInit, OverallInfoProcess),           // overall standings
    Std(sizeof(NewRecordScreen), NewRecordInit, NewRecordProcess),                 // new record
    Std(sizeof(UnlockedScreen), UnlockedInit, UnlockedProcess),                    // unlocked
    Std(sizeof(CraftAttribScreen), CraftAttribInit, CraftAttribProcess),  // craft attributes
    Standin(),                                                                     // failed
    Std(sizeof(PostRaceOptionsScreen), PostRaceOptionsInit, PostRaceOptionsProcess),  // post-race options
    Std(sizeof(SaveConfirmScreen), SaveConfirmInit, SaveConfirmProcess),           // save confirm
    Std(sizeof(QuitConfirmScreen), QuitConfirmInit, QuitConfirmProcess),           // quit confirm
    {sizeof(uxdialog), StdModalDialogInit, StdScreenDestructor, StdTransitionScreen, StdModalDialogProcess,
     StdModalDialogDraw},
};

// Has a single screen, yet keeps the table form so that it has the same type as the others and can
// be installed in the same way.
const UxScreenInfo gCreditsScreenObjInfoTable[cCreditsScreenMax] = {
    Std(sizeof(CreditsScreen), CreditsInit, CreditsProcess),
};

// Start-up screens. The last two entries share the IntroScreen record, so its fields serve both
// init and process pairs; only the loading one replaces the standard transition.
const UxScreenInfo gIntroScreenObjInfoTable[cIntroScreenMax] = {
    Std(sizeof(BootMemCardCheckScreen), BootMemCardCheckInit, BootMemCardCheckProcess),      // boot memory-card check
    Std(sizeof(CheckForGameFilesScreen), CheckForGameFilesInit, CheckForGameFilesProcess),  // check for game files
    Std(sizeof(IntroScreen), IntroIntroInit, IntroIntroProcess),                      // intro
    Std(sizeof(IntroScreen), IntroLoadingInit, IntroLoadingProcess, IntroLoadingTransition),  // intro loading
};
