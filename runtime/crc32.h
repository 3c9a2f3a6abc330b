// crc32.h - the CRC-32 checksum (portable, see portable/crc32.h).
#pragma once
#include "runtime/portable/crc32.h"
