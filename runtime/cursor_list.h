// cursor_list.h - the cursor list (portable, see portable/cursor_list.h).
#pragma once
#include "runtime/portable/cursor_list.h"
