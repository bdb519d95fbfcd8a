#pragma once
// Planted for the layer check's own test: a relative include passes by the layer names.
#include "../ui/form.h"
