#pragma once
// Allowed: the UI includes the platform helpers below it and platform headers.
#include <windows.h>

#include "win/handles.h"
