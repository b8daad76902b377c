// The framework's standard beep: feedback sounds routed to the application.
#pragma once

#include <cstdint>

enum UxStdBeepKind : int32_t {
  cUxBeepMove = 0,         // a selection moved (menus, lists, menu items, edit-text letters)
  cUxBeepAccept = 1,       // accept (edit text)
  cUxBeepDialogClosed = 2, // a dialog closed
};

// Calls the UxApp record's beepProc when one is bound and installed. The
// record's slot takes no argument, so the kind does not reach it.
void UxStdBeep(int32_t kind);
