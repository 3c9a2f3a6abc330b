// graph_support.h - what the Graph control prepares at toolkit start.
//
// So far: the mouse-wheel redirect. Every wheel message the user-interface
// thread takes from its queue goes to the process's window under the pointer
// (the position the message carries) when nothing has the mouse capture, so
// a chart scrolls when the pointer is over it without having the focus.
// The quality table, chart fonts and context-menu IDs come with the Graph.
#pragma once
#include <windows.h>

extern HHOOK wheelRedirectHook;  // WH_GETMESSAGE on the start's thread; stays until the process ends

// The WH_GETMESSAGE hook procedure of the redirect.
LRESULT CALLBACK wheelRedirectHookProc(int code, WPARAM wParam, LPARAM lParam);

// Installs the redirect on the calling thread (once). Returns 0.
int initialiseGraphSupport();
