#pragma once
// Whole-file reads and atomic writes live in core/FileIo.h, where the symbol file code reaches
// them without the imaging kit; this name stays for code written against it.

#include "core/FileIo.h"
