#pragma once

// Colour ids of the editor's own components. Q8MLookAndFeel sets every one of them, so that a
// component says what it shows and the look-and-feel how it is painted.
namespace EditorColours
{
enum Id
{
    mainPanelBackgroundId = 0x7a01000, // behind the main panel's areas
    shadeId,                           // darkens the main panel while a page is shown
    overlayBackgroundId,               // the page holder's rounded dialog
    overlayTitleId,
    captionBackgroundId, // a knob's caption strip
    captionTextId,
    sectionHeaderBackgroundId,
    sectionHeaderTextId,
    aboutTextId,              // the about page's text
    aboutDetailsBackgroundId, // behind the about page's diagnostic view
    placeholderTextId,        // the hint an empty text field shows
    topBarBackgroundId,       // the strip across the top with the logo and the page buttons
};

// The temperament page (keyboard picture, tuning bars, pop-up) and the velocity-curve page (graph).
enum TuningPageId
{
    tuningKeyWhiteId = 0x7a01100,
    tuningKeyBlackId,
    tuningKeyHeldId, // a held key, white or black
    tuningKeyOutlineId,
    tuningKeyLabelId,
    tuningBarId,
    tuningBarSelectedId,
    tuningColumnOutlineId,
    tuningColumnBlackKeyId, // the columns of black keys
    tuningColumnHeldId,
    tuningScaleId,      // the area's outline, centre line and the 100 cent marks
    tuningScaleMinorId, // the 50 cent marks
    popUpBackgroundId,
    popUpTextId,
    curveGridId, // the dashed point columns and their labels
    curveColumnHoverId,
    curveScaleId, // the 0 and 127 marks
    curveOutlineId,
    curveLineId,     // the curve, its points and the held notes' velocities
    curveHighlightId // the band of the point a click sets
};
} // namespace EditorColours
