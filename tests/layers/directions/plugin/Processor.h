#pragma once

#include "Rows.h"
#include "cHigh.h"
#include "services/Assistant.h"
