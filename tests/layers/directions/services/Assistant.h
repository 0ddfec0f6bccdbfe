#pragma once

#include "Rows.h"
#include "cLow.h"
