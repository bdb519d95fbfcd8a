#pragma once
// Planted for the layer check's own test: core stays platform-free.
#include <windows.h>
