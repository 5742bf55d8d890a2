// The user glyphs of LCD_Char_1: the design setting that makes LCD_Char_1_Start load eight
// glyphs into the controller's character-generator memory, and a ready-made set of them.
//
// The component's own definition of LCD_Char_1_glyphTable is a weak null pointer: an image
// whose folder supplies nothing loads no glyphs. An image that loads glyphs has one small design
// file in its folder that includes this header and defines the table, for example
//
//     const uint8* LCD_Char_1_glyphTable = LCD_Char_1_barGraphGlyphs;
#ifndef TARVIK_LCD_CHAR_1_GLYPHS_H
#define TARVIK_LCD_CHAR_1_GLYPHS_H

#include "component_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LCD_Char_1_GLYPH_COUNT 8u
#define LCD_Char_1_GLYPH_ROWS 8u
#define LCD_Char_1_GLYPH_BYTES (LCD_Char_1_GLYPH_COUNT * LCD_Char_1_GLYPH_ROWS)

// Eight glyphs of eight rows, top row first; dots in bits 4 (left) to 0 (right).
extern const uint8* LCD_Char_1_glyphTable;

// Bar-graph levels: glyph n lights the bottom n + 1 rows across the whole cell; one glyph a line.
// clang-format off
static const uint8 LCD_Char_1_barGraphGlyphs[LCD_Char_1_GLYPH_BYTES] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x1F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x1F, 0x1F,
    0x00, 0x00, 0x00, 0x00, 0x1F, 0x1F, 0x1F, 0x1F,
    0x00, 0x00, 0x00, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,
    0x00, 0x00, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,
    0x00, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,
    0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,
};
// clang-format on

#ifdef __cplusplus
}
#endif

#endif
