/* A small C host built against an installed Vellorapid (pkg-config or
 * find_package) by tests/install_test.sh: links the library, checks that the
 * header and the library agree and that a refused filter says why. */
#include <stdio.h>
#include <string.h>

#include <vellorapid.h>

static int heard = 0;
static void onLine(int level, const char* line) {
  (void)level;
  (void)line;
  ++heard;
}

int main(void) {
  const char* version = getVellorapidVersion();
  if (strcmp(version, VELLORAPID_VERSION) != 0) {
    fprintf(stderr, "library %s, header %s\n", version, VELLORAPID_VERSION);
    return 1;
  }
  setLogCallback(onLine);
  if (setcheckFilterstring(0, 0, "GAIN(VALUE;2)") != 1) return 1;
  if (setcheckFilterstring(0, 0, "GAIN(VALUE") != 0 || getFilterError()[0] == '\0') return 1;
  printf("vellorapid %s: refused 'GAIN(VALUE': %s\n", version, getFilterError());
  setLogCallback(NULL);
  stopGamesource_Thread();
  return 0;
}
