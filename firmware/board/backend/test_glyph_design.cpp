// The tests' image design: LCD_Char_1 loads the bar-graph glyphs, as the measurement images do.
#include "LCD_Char_1_glyphs.h"

const uint8* LCD_Char_1_glyphTable = LCD_Char_1_barGraphGlyphs;
