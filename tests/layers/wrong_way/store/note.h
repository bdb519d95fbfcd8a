#pragma once
// Planted for the layer check's own test: the store may not include the UI beside it.
#include "ui/form.h"
