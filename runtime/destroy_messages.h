// destroy_messages.h - telling the destroy messages the window system sends
// as it destroys a window from those anyone else sends.
//
// DestroyWindow hides the window, sends WM_DESTROY to it and to every window
// below it, and sends WM_NCDESTROY to each of them once its own child windows
// are gone, the window's last message. Any program may send or post either
// message to any window, from another process too, which the window system
// itself never does: such a message ends no window. A procedure that took a
// record apart for it would leave a live window without its record, to be
// used afterwards (a container's pages and every window of its tree hold
// it), and the real destruction would take the record apart a second time.
// So every procedure of the toolkit and the runtime asks first and does
// nothing with a stray one, passing it on to no one.
//
// WM_DESTROY is the window system's while the window is hidden; WM_NCDESTROY
// while the window is hidden, has no child window, and a WM_DESTROY taken as
// the window system's came before it (or its creation was refused, when
// WM_NCDESTROY comes alone). A hidden window with no child window that gets
// both messages from elsewhere cannot be told from one being destroyed; each
// toolkit window either shows or holds a child.
#pragma once
#include <windows.h>

namespace rt {

// True when message is WM_DESTROY or WM_NCDESTROY and no destruction of
// window sent it; false for every other message.
bool isStrayDestroyMessage(HWND window, UINT message);
// The window's creation was refused (WM_NCCREATE answered FALSE): the window
// system destroys it with WM_NCDESTROY alone, which is then its own.
void noteRefusedCreation(HWND window);

}  // namespace rt
