/*
 * Keeps the accent colours a user can choose from and resolves a chosen position to its colour.
 * Every entry pairs a name with an opaque colour, written as alpha, red, green, blue. The length
 * is fixed by kThemeSeedCount in the header: an extra entry without a higher constant does not
 * compile, while a higher constant without a new entry leaves a last seed with an empty name and
 * colour 0, which is fully transparent.
 */
#include "theme/theme_seeds.h"

namespace quorvel {

// Index order matters: the stored themeColorIndex points into this list.
const std::array<ThemeSeed, kThemeSeedCount> themeSeeds = {{
    {QStringLiteral("VOZUD Red"), 0xFFED1C24},   {QStringLiteral("Scarlet"), 0xFFD32F2F},
    {QStringLiteral("Crimson"), 0xFFC62828},     {QStringLiteral("Cardinal"), 0xFF9B1B30},
    {QStringLiteral("Maroon"), 0xFF7B1427},      {QStringLiteral("Burgundy"), 0xFF800020},
    {QStringLiteral("Coral"), 0xFFE64A19},       {QStringLiteral("Vermillion"), 0xFFBF360C},
    {QStringLiteral("Orange"), 0xFFE65100},      {QStringLiteral("Rust"), 0xFFB7410E},
    {QStringLiteral("Peach"), 0xFFFF6E40},       {QStringLiteral("Amber"), 0xFFFF8F00},
    {QStringLiteral("Gold"), 0xFFF9A825},        {QStringLiteral("Sunflower"), 0xFFFFD600},
    {QStringLiteral("Mustard"), 0xFFB8860B},     {QStringLiteral("Chartreuse"), 0xFF7CB342},
    {QStringLiteral("Lime"), 0xFF558B2F},        {QStringLiteral("Olive"), 0xFF6B7C11},
    {QStringLiteral("Fern"), 0xFF6A8E5B},        {QStringLiteral("Sage"), 0xFF43A047},
    {QStringLiteral("Forest"), 0xFF2E7D32},      {QStringLiteral("Hunter"), 0xFF355E3B},
    {QStringLiteral("Emerald"), 0xFF00695C},     {QStringLiteral("Teal"), 0xFF00897B},
    {QStringLiteral("Seafoam"), 0xFF1B998B},     {QStringLiteral("Mint"), 0xFF00BFA5},
    {QStringLiteral("Aqua"), 0xFF00B4D8},        {QStringLiteral("Cyan"), 0xFF00ACC1},
    {QStringLiteral("Sky"), 0xFF0288D1},         {QStringLiteral("Ocean"), 0xFF0077B6},
    {QStringLiteral("VOZUD Blue"), 0xFF0066B3},  {QStringLiteral("Sapphire"), 0xFF1251A0},
    {QStringLiteral("Cerulean"), 0xFF1565C0},    {QStringLiteral("Dusk"), 0xFF4A6FA5},
    {QStringLiteral("Navy"), 0xFF003566},        {QStringLiteral("Periwinkle"), 0xFF5B6BBF},
    {QStringLiteral("Indigo"), 0xFF3949AB},      {QStringLiteral("Cobalt"), 0xFF1A237E},
    {QStringLiteral("Deep Purple"), 0xFF4527A0}, {QStringLiteral("Grape"), 0xFF6B2D8B},
    {QStringLiteral("Violet"), 0xFF6A1B9A},      {QStringLiteral("Lavender"), 0xFF7C3AED},
    {QStringLiteral("Amethyst"), 0xFF9C27B0},    {QStringLiteral("Mauve"), 0xFFA85480},
    {QStringLiteral("Plum"), 0xFF880E4F},        {QStringLiteral("Rose"), 0xFFAD1457},
    {QStringLiteral("Raspberry"), 0xFFB5006B},   {QStringLiteral("Hot Pink"), 0xFFE91E63},
    {QStringLiteral("Silver"), 0xFF9E9E9E},      {QStringLiteral("Steel"), 0xFF607D8B},
    {QStringLiteral("Slate"), 0xFF455A64},       {QStringLiteral("Graphite"), 0xFF424242},
    {QStringLiteral("Charcoal"), 0xFF37474F},    {QStringLiteral("Midnight"), 0xFF1A1A2E},
}};

// For example, 30 gives 0xFF0066B3, while 54 and -1 both give 0xFFED1C24, the colour of the first
// entry.
QRgb seedColorForIndex(int index)
{
    // Both ends are tested while the index is still signed; the array's operator[] does no range
    // check of its own.
    if (index < 0 || index >= kThemeSeedCount)
        return themeSeeds[0].color;
    // The cast cannot wrap here, because negative values have already returned above.
    return themeSeeds[static_cast<std::size_t>(index)].color;
}

} // namespace quorvel
