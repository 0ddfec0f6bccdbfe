#pragma once

#include "Artwork.h"

// The parts an instrument picture is made of, shared by the body, stand and backdrop drawers.
namespace artwork::piano
{

enum class Shape
{
    suitcase,
    stage,
    reed,
    compact,
    cabinet,
    slab,
    grand
};

enum class Stand
{
    speakerCabinet,
    splayedLegs,
    taperedLegs,
    crossStand,
    sidePanels,
    columns,
    lyre
};

// One instrument: its outline, stand, keyboard and finish. Lengths are pixels of the 800 x 1200 picture.
struct Design
{
    Shape shape;
    Stand stand;
    int keys;
    int lowestNote;
    float width;
    float bodyBottom;
    float lidDepth;
    float lidFace;
    float keyDepth;
    float rail;
    float backTaper;
    float corner;
    juce::uint32 shell;
    juce::uint32 shellShade;
    juce::uint32 top;
    juce::uint32 trim;
};

// Where the parts of one instrument lie, derived from its design.
struct Geometry
{
    float left = 0.0f;
    float right = 0.0f;
    float backInset = 0.0f;
    float crownY = 0.0f;
    float lidBackY = 0.0f;
    float lidFrontY = 0.0f;
    float keyBackY = 0.0f;
    float keyFrontY = 0.0f;
    float keyFaceY = 0.0f;
    float bodyBottomY = 0.0f;
    float floorY = 0.0f;
    float cheek = 0.0f;

    float width() const { return right - left; }
    float centreX() const { return (left + right) * 0.5f; }
};

const Design& design(int index);
Geometry layOut(const Design& design);

void drawBackdrop(juce::Graphics& g, juce::Rectangle<float> canvas, const Geometry& geometry);
void drawFloorLight(juce::Graphics& g, const Geometry& geometry);
void drawStand(juce::Graphics& g, const Design& design, const Geometry& geometry);
void drawBody(juce::Graphics& g, const Design& design, const Geometry& geometry);
void drawKeys(juce::Graphics& g, const Design& design, const Geometry& geometry);
void drawVignette(juce::Graphics& g, juce::Rectangle<float> canvas);

// Shared finishes.
juce::Colour amber();
void fillVertical(juce::Graphics& g, const juce::Path& path, juce::Colour top, juce::Colour bottom);
void fillChrome(juce::Graphics& g, const juce::Path& path, juce::Colour base, float shine = 0.35f);
void rimLight(juce::Graphics& g, const juce::Path& edge, float strength);

} // namespace artwork::piano
