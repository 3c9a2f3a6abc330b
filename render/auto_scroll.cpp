// auto_scroll.cpp - auto-scroll of pages, in its least form. No page can
// switch auto-scroll on yet (that comes with the scroll bars), so the
// container code's calls, which it makes only for pages with auto-scroll on,
// find nothing to do, and SetPanelExPageScrolling only tells an existing page
// from a missing one.
#include "render/auto_scroll.h"
#include "render/panelex.h"
#include "ostrel.h"

void computeContentExtent(PanelExPage *) {}
void updateAutoScrollBars(PanelExPage *) {}
void layoutScrollBars(PanelExPage *) {}
void scrollPageContent(PanelExPage *, int, int) {}

int SetPanelExPageScrolling(INT_PTR panel, INT_PTR page, int option, int state)
{
    PanelEx *record = getPanelEx(panel);
    return record && findPanelExPage(record, page) ? 1 : 0;
}
