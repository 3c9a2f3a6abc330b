// msgbox.cpp - see msgbox.h.
#include "runtime/msgbox.h"
#include <atomic>

namespace rt {

// Shows message boxes through an installed replacement, or MessageBoxW when none is set; the
// atomic pointer lets one thread swap the replacement while others show boxes.
static std::atomic<MessageBoxHandler> messageBoxHandler{nullptr};

int messageBox(HWND owner, const wchar_t *text, const wchar_t *title, UINT flags)
{
    if (MessageBoxHandler h = messageBoxHandler.load())
        return h(owner, text, title, flags);
    return MessageBoxW(owner, text, title, flags);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return messageBoxHandler.exchange(handler);
}

}  // namespace rt
