// The VST2 interface as JUCE's hosting code and wrapper expect it: fst's, with two records laid
// out as in the original interface. JUCE sizes a speaker arrangement for a fixed array of eight
// speakers, which fst leaves open, and its wrapper writes a pin's short label one byte past
// where fst's pin record ends (the original record has reserved bytes there). Only the test
// host's JUCE modules see this header; the plug-ins are built on fst unchanged.
#pragma once

#define FST2VST 1
#define VstSpeakerArrangement VstOpenSpeakerArrangement
#define VstPinProperties VstShortPinProperties
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};
