#pragma once
#include "../rtl/Lists.h"
