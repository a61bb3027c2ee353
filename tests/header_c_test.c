/* The public header from a C host: it compiles as C, and the library it
 * links against answers through the declared types. */
#undef VR_BUILDING_LIBRARY
#include "include/vellorapid.h"

#include <stdio.h>
#include <string.h>

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                  \
    }                                                            \
  } while (0)

int main(void) {
  const char* const* names = NULL;
  double* values = NULL;
  int count = 0;
  unsigned char frame[36];

  CHECK(getGameDataCount() == 44);
  getGameDataNames(&names, &count);
  CHECK(count == 43);
  CHECK(strcmp(names[0], "lateral_speed") == 0);
  CHECK(strcmp(names[42], "") == 0);
  getGameData(&values, &count);
  CHECK(count == 43 && values[0] == 0.0);
  memset(frame, 0xAA, sizeof frame);
  getOutputData(frame);
  CHECK(frame[0] == 0 && frame[35] == 0);
  getOutputData(NULL);
  CHECK(getGameTimeFrame() == 0.0);
  stopGamesource_Thread();
  return 0;
}
