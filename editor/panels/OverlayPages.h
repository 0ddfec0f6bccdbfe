#pragma once

// The pages the overlay holder shows, by page id: one row each, in id order.
namespace OverlayPages
{
enum Id : int
{
    pageEfx1 = 0, // the effects editors of slots 1 to 3
    pageEfx2,
    pageEfx3,
    pageVelocityCurve,
    pageTemperament,
    pageAmbience,
    pageAbout,
    pageSettings,
    pageSavePreset,
    pageLoadPreset,
    count
};

struct Row
{
    Id id;
    const char* title;
};

// clang-format off
constexpr Row rows[] = {
    {pageEfx1, "Edit EFX 1"},
    {pageEfx2, "Edit EFX 2"},
    {pageEfx3, "Edit EFX 3"},
    {pageVelocityCurve, "Edit Velocity Curve"},
    {pageTemperament, "Edit Temperament"},
    {pageAmbience, "Edit Ambience"},
    {pageAbout, "About"},
    {pageSettings, "Settings"},
    {pageSavePreset, "Save Preset"},
    {pageLoadPreset, "Load Preset"},
};
// clang-format on
static_assert(sizeof(rows) / sizeof(rows[0]) == count, "one row per page");

constexpr bool isPage(int id)
{
    return id >= 0 && id < count;
}

constexpr bool isEffectsPage(int id)
{
    return id >= pageEfx1 && id <= pageEfx3;
}
} // namespace OverlayPages
