// text_control.cpp - the TextControl record attached to its window: finding,
// attaching and freeing it.
#include "controls/text_control.h"
#include <new>

namespace {
const wchar_t textControlProperty[] = L"Ostrel_TextControl";
}

TextControl *getTextControl(HWND window)
{
    return window ? static_cast<TextControl *>(GetPropW(window, textControlProperty)) : nullptr;
}

TextControl *attachTextControl(HWND window)
{
    if (!window || getTextControl(window))
        return nullptr;
    TextControl *control = new (std::nothrow) TextControl();
    if (!control)
        return nullptr;
    control->window = window;
    if (!SetPropW(window, textControlProperty, control)) {
        delete control;
        return nullptr;
    }
    return control;
}

void freeTextControl(HWND window)
{
    TextControl *control = getTextControl(window);
    if (!control)
        return;
    RemovePropW(window, textControlProperty);
    delete control;
}

std::wstring drawTextControlText(HDC dc, const wchar_t *text, RECT *rect, HFONT font, int flags, HWND window)
{
    std::vector<HyperlinkArea> *links = nullptr;
    if ((flags & FORMATTEXT_LINKS) && window) {
        TextControl *control = getTextControl(window);
        if (!control)
            return std::wstring();
        links = &control->hyperlinks;
    }
    return drawFormattedText(dc, text, rect, font, flags, window, links);
}
