// strings.h - the text helpers (portable, see portable/strings.h).
#pragma once
#include "runtime/portable/strings.h"
