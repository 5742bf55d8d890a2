// Clock `Clock_2`. It already runs when main begins; starting it again changes nothing.
#ifndef TARVIK_Clock_2_H
#define TARVIK_Clock_2_H

void Clock_2_Start(void);
void Clock_2_Stop(void);

#endif
