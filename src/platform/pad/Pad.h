// Controller library stand-in (libpad).
//
// Two controller ports with up to four slots each (a multitap). Pad index p
// (0..7) is port p / 4, slot p % 4. Every pad is a DualShock 2: it powers up
// in digital mode, can be switched to analog mode (and locked there) and to
// pressure mode, and has two actuators when its device can vibrate.
//
// The input comes from a Host::Pad::Source (SDL controllers and keyboard, an
// input script, or a test). State changes that take time on the console
// (mode switches, actuator set-up) complete at once, so busy-wait loops on
// scePadGetState or scePadGetReqState settle on their first poll. A pad that
// has just been plugged in (or opened) reports "searching" until the next
// vertical blank, then "stable".
//
// Receive buffer (32 bytes, as scePadRead fills it):
//   0 status (0 = data, 0xFF = nothing), 1 id (0x41 digital, 0x73 analog,
//   0x79 analog with pressure, 0 nothing), 2-3 buttons (active low: byte 2
//   Select L3 R3 Start Up Right Down Left from bit 0, byte 3 L2 R2 L1 R1
//   Triangle Circle Cross Square), 4-7 right x, right y, left x, left y,
//   8-19 pressures (right, left, up, down, triangle, circle, cross, square,
//   L1, R1, L2, R2), 20-31 zero.
#pragma once

#include <cstdint>

// scePadGetState.
enum {
  scePadStateDiscon = 0,
  scePadStateFindPad = 1,
  scePadStateFindCTP1 = 2,  // searching
  scePadStateExecCmd = 5,
  scePadStateStable = 6,
  scePadStateError = 7,
};
// scePadGetReqState.
enum { scePadReqStateComplete = 0, scePadReqStateFailed = 1, scePadReqStateBusy = 2 };
// scePadInfoMode terms.
enum { InfoModeCurID = 1, InfoModeCurExID = 2, InfoModeCurExOffs = 3, InfoModeIdTable = 4 };
// scePadInfoAct terms.
enum { InfoActFunc = 1, InfoActSub = 2, InfoActSize = 3, InfoActCurr = 4 };
// scePadSetMainMode lock argument.
enum { SCE_PAD_MMODE_UNLOCK = 2, SCE_PAD_MMODE_LOCK = 3 };

constexpr int kPadPorts = 2;
constexpr int kPadSlots = 4;
constexpr int kPadBufferSize = 32;

int scePadInit(int mode);
int scePadEnd();
// dmaBuffer: the caller's 256-byte buffer for the port (must not be null).
// 1 when opened; 0 for a bad port or slot, a null buffer or a slot already open.
int scePadPortOpen(int port, int slot, void* dmaBuffer);
int scePadPortClose(int port, int slot);
// Fills 32 bytes; returns 32 for a stable pad, 0 otherwise (the buffer then
// reads as "nothing there": status 0xFF, id 0, buttons released, sticks 128).
int scePadRead(int port, int slot, unsigned char* rdata);
int scePadGetState(int port, int slot);
int scePadGetReqState(int port, int slot);
int scePadInfoMode(int port, int slot, int term, int offs);
// offs 0 digital, 1 analog; lock 3 locks the mode. 1 accepted, 0 refused.
int scePadSetMainMode(int port, int slot, int offs, int lock);
int scePadInfoPressMode(int port, int slot);
int scePadEnterPressMode(int port, int slot);
int scePadExitPressMode(int port, int slot);
// actno -1: the number of actuators.
int scePadInfoAct(int port, int slot, int actno, int term);
// Six bytes: for actuator i, which byte of the direct data drives it (0xFF none).
int scePadSetActAlign(int port, int slot, const unsigned char* data);
// Six bytes of actuator data: actuator 0 (small motor) on when its byte is
// not 0, actuator 1 (large motor) at its byte's level.
int scePadSetActDirect(int port, int slot, const unsigned char* data);
// 4 when a multitap is on the port, 1 otherwise.
int scePadGetSlotMax(int port);
