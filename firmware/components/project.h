// Every component of the board, for images that want them all in one include.
#ifndef TARVIK_PROJECT_H
#define TARVIK_PROJECT_H

#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "BP1.h"
#include "BP2.h"
#include "Clock_1.h"
#include "Clock_2.h"
#include "CommandeDeclenchement.h"
#include "Counter_1.h"
#include "CyLib.h"
#include "I2C_1.h"
#include "ISR_1.h"
#include "ISR_COMPTEUR.h"
#include "LCD_1.h"
#include "LCD_Char_1.h"
#include "LED2.h"
#include "LED3.h"
#include "PGA_1.h"
#include "Pin_7.h"
#include "SW1.h"
#include "Timer_1.h"
#include "UART_1.h"
#include "alim.h"
#include "component_types.h"

#endif
