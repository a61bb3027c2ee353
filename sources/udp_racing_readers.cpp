// The UDP racing readers are header-only until their decoders arrive; this
// unit keeps the library's source list stable for them.
#include "sources/udp_racing_readers.h"
