// Digital output `alim`; writing it leaves the other pins of its port unchanged.
#ifndef TARVIK_alim_H
#define TARVIK_alim_H

#include "component_types.h"

void alim_Write(uint8 value);
// The level last driven.
uint8 alim_Read(void);

#endif
