#pragma once

#include "Processor.h"
#include "processor/MidiInput.h"
