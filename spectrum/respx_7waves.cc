// Response spectrum program: the main program and the oscillator solver.
#include "textio/io.h"

// Placeholder until the dialogue and the stages exist: the run stops at once.
void MAIN__() { textio::s_stop("", 0); }
