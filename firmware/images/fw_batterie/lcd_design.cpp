// Design setting of this image's LCD: LCD_Char_1 loads the bar-graph glyphs at start-up.
#include "LCD_Char_1_glyphs.h"

const uint8* LCD_Char_1_glyphTable = LCD_Char_1_barGraphGlyphs;
