// A form reaching into the layer below.
#pragma once
#include "platform/ui/QtBridge.h"
