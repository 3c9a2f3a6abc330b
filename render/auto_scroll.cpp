// auto_scroll.cpp - auto-scroll of pages, in its least form. No page can
// switch auto-scroll on yet (that comes with the scroll bars and
// SetPanelExPageScrolling), so the container code's calls, which it makes
// only for pages with auto-scroll on, find nothing to do.
#include "render/auto_scroll.h"

void computeContentExtent(PanelExPage *) {}
void updateAutoScrollBars(PanelExPage *) {}
void layoutScrollBars(PanelExPage *) {}
void scrollPageContent(PanelExPage *, int, int) {}
