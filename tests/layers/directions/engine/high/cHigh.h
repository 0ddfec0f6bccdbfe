#pragma once

#include "cLow.h"
