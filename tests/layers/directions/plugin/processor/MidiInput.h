#pragma once

#include "../Processor.h"
#include "Rows.h"
