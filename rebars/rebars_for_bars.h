// rebars_for_bars.h - what both other bar folders (menus/, toolbars/) use of
// the rebars: the list of rebar records. Reached only through
// rebars_for_menus.h and rebars_for_toolbars.h, which include it.
#pragma once
#include "runtime/cursor_list.h"

struct RebarRecord;

extern rt::CursorList<RebarRecord> rebarList;
