// The lowest layer reaching up to the user interface.
#pragma once
#include "platform/rtl/Lists.h"
#include "platform/ui/Controls.h"
