// What every menu screen of the front end shares, in one place: the fields
// a menu screen keeps besides its uxscreen head and menu, the full-screen
// fade (a flat view whose alpha steps by 23 between 0 and 253), the slide of
// one view and the staggered slide-out of a menu's items, the frame of the
// common menu screen (pad, sounds, menu moves, slide-out, fade-out and the
// node it ends with), the menu sounds (through FeSound), narrator cues, the
// presentation-camera cut and the pad that drives a screen.
//
// Callers: the front end's screens (the memory-card screens, name entry and
// the menus built on them). Everything works on the screen's own views;
// missing views (null) are skipped, so a screen whose view definition lacks
// one still runs. Nothing here allocates or fails.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;
struct UxTextMenuItemView;
class HyWorld;

// Fade quad alpha: multiples of 23 from 0 (clear) to 253 (black).
constexpr int kFadeStep = 23;
constexpr int kFadeOpaque = 253;
// The usual id of a screen's fade quad.
constexpr uint16_t kFadeQuadID = 5050;
// Menu items rest at x 210 and start 640 pixels to the right of it.
constexpr int16_t kMenuRestX = 210;
constexpr int kSlideOffset = 640;
// The threshold of the staggered slide-out on the screens that use a fixed one.
constexpr int kStaggerFixedThreshold = 76;
// The help line of the selection screens (string id).
constexpr int32_t kHelpLineStringID = 3981;

// The pad bit of the button that ended a screen (buttonPressed).
enum ScreenButton : int32_t {
  cButtonTriangle = 16,
  cButtonOptionMenu = 32,  // a request for the option menu
  cButtonCross = 64,
  cButtonNone = 128,
};

// Pad bits the screens test together.
constexpr uint32_t kPadUpOrDown = 0x5000;
constexpr uint32_t kPadLeftOrRight = 0xa000;

// The flags a menu screen keeps after its menu and items.
struct ScreenMenuFlags {
  int32_t menuItem_dX;        // distance the last slid item has moved out
  int32_t transitionOutFlag;  // sliding out
  int32_t fadeOutFlag;        // fading to black
  int32_t buttonPressed;      // ScreenButton; cButtonNone until a choice
  int32_t disableInput;       // pad input ignored
  int32_t slideIndex;         // item the staggered slide-out moves last (counts down)
};

// ---- Fades ----
// The quad's alpha (0 without a quad).
int Screen_GetFade(const uxview* quad);
// Sets the quad's alpha, keeping its colour.
void Screen_SetFade(uxview* quad, int alpha);
// One frame of fade-in: alpha - 23, not below 0.
void Screen_FadeIn(uxview* quad);
// One frame of fade-out: false (keep returning -2) while the alpha was below
// 253, after raising it by 23 (not above 253); true once it is at 253.
// Without a quad the fade is complete at once.
bool Screen_FadeOut(uxview* quad);

// ---- Slides ----
// One frame of a view's slide: toward its attributes' target when sliding in,
// toward its start when sliding out, by the attribute's acceleration on each
// axis, never beyond the goal (0 reaches it at once). True once there.
bool Screen_SlideView(uxview* view, bool in);
// One frame of the staggered slide-out of the menu's items (the lowest
// first; the next starts once the one before it has moved more than
// `threshold` from the rest x). menuItem_dX is the distance of the item
// moving last. True once the first item has slid all the way out.
// threshold < 0 uses the next item's acceleration.
bool Screen_StaggeredSlideOut(const uxviewmenu* menu, ScreenMenuFlags* flags, int threshold, int16_t restX);

// ---- Building ----
// Loads the screen's view definition and makes its views.
void Screen_LoadViews(uxscreen* screen);
// Binds the menu to `items` (count entries) with the views of those ids
// (ids[i]); the item id is the node it leads to (itemNodes, or the view id
// when null). Then InitViewMenuItems.
void Screen_InitMenu(uxscreen* screen, uxviewmenu* menu, uxviewmenuitem* items, const uint16_t* ids, int count,
                     const int32_t* itemNodes, UxViewMenuProcessHook hook = nullptr);
// Clears the flags (buttonPressed cButtonNone).
void Screen_ClearFlags(ScreenMenuFlags* flags);
// Selects the item whose id is the previous node (else the first); entered
// from the option menu the fade quad starts black. Returns the previous node.
UxNodeID Screen_SelectByPreviousNode(uxviewmenu* menu, uxview* fadeQuad);
// The previous node of the screen loop.
UxNodeID Screen_PreviousNode();
// The pad that drives the screen: 0 first player, 4 second, -1 any.
void Screen_ChoosePad(int pad);
// The focused pad's taps (0 while input is disabled) and held buttons.
uint32_t Screen_ReadTaps(bool disabled = false);
uint32_t Screen_ReadHeld();

// ---- Sounds, narrator, camera ----
// A menu sound (eFeSounds) at full volume.
void Screen_PlaySound(int feSound);
void Screen_PlayAccept();  // Cross
void Screen_PlayBack();    // Triangle
void Screen_PlayMove();    // up and down
// The narrator's sentence for a front-end cue.
void Screen_Narrate(int cue);
// Cuts the presentation camera to a shot (nothing without a world).
void Screen_CutCamera(int shot);

// ---- The common menu screen ----
// One frame: reads the pad, fades and slides in, takes Cross (accept sound,
// cButtonCross, slide-out and fade-out) and Triangle (back sound,
// cButtonTriangle), moves the menu while nothing was chosen (move sound on
// up and down), runs the slide-out and the fade-out. When both are done it
// returns forwardNode for Cross, -4 for Triangle, 14 for the option menu;
// until then -2. `panel` (may be null) slides with the menu.
UxNodeID Screen_MenuFrame(uxviewmenu* menu, ScreenMenuFlags* flags, uxview* fadeQuad, uxview* panel,
                          UxNodeID forwardNode);

// The colour-table id a text view draws its text in (static, dynamic and
// plain text views; other views and null are skipped).
void Screen_SetTextColor(uxview* view, int32_t colorID);
// The colour-table ids of a menu's current item and of its other items.
constexpr int32_t kMenuColorCurrent = 7;
constexpr int32_t kMenuColorOther = 10;
// Colours the texts of the menu's items: the current one kMenuColorCurrent,
// the others kMenuColorOther.
void Screen_MarkMenuItems(const uxviewmenu* menu);
// Text of a dynamic or plain text view (other views and null are skipped).
void Screen_SetText(uxview* view, const char* text);

// A list view (a text menu item view), null for null and other kinds of
// view; its current entry (0 without a list) and setting it (skipped
// without a list).
UxTextMenuItemView* Screen_AsList(uxview* view);
int Screen_ListEntry(uxview* view);
void Screen_SetListEntry(uxview* view, int entry);

// Shows or hides a view (null skipped).
void Screen_Show(uxview* view, bool show);
void Screen_ShowID(uxscreen* screen, uint16_t id, bool show);

// ---- Panels over the presentation (the rider and craft selects) ----
// The world whose presentation the screens drive: the game's world while a
// game exists, else the front end's; null when there is none.
HyWorld* Screen_PresentationWorld();
// Clears every view's entry and exit procedure, so that the framework's
// transition completes at once and the screen's own slides do the work.
void Screen_TakeOverTransitions(uxscreen* screen);
// One frame of the slide of every view of the screen whose start and target
// differ (a panel and what rides on it move together). True once the view
// `panelID` is there (or the screen has no such view).
bool Screen_SlideGroup(uxscreen* screen, uint16_t panelID, bool in);
