// The second file of the runner's test image whose variables no list names: its variables are the
// image's too.
#include "project.h"

volatile uint16 mesures;

void mesurer(void) { mesures = (uint16)(mesures + 1u); }
