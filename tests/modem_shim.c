/* Modem lines for ptys, part of the simulated hardware in tests.
 *
 * A pty has no modem lines: TIOCMGET fails with ENOTTY natively, and under
 * Wine GetCommModemStatus fails (error 50), so a port opened on a pty could
 * never get through the open sequence a real USB adapter passes. Preloaded
 * (LD_PRELOAD) into the test process or the Wine processes, this answers the
 * four modem-line requests on a pty slave as a null-modem cable would: DSR,
 * CTS and DCD up, DTR and RTS as last set. Every other request, and every
 * other file, goes to the real ioctl. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

static int (*real_ioctl)(int, unsigned long, ...);
/* DTR/RTS per descriptor; descriptors above the table keep both up. */
static int lines[1024];

static int is_pty_slave(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  /* UNIX98 pty slaves: majors 136-143. */
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (!real_ioctl) real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  if ((request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) &&
      is_pty_slave(fd)) {
    int* bits = (int*)arg;
    int* own = fd >= 0 && fd < 1024 ? &lines[fd] : 0;
    int mine = own ? *own : (TIOCM_DTR | TIOCM_RTS);
    if (!bits) {
      errno = EFAULT;
      return -1;
    }
    switch (request) {
      case TIOCMGET: *bits = (mine & (TIOCM_DTR | TIOCM_RTS)) | TIOCM_DSR | TIOCM_CTS | TIOCM_CAR; return 0;
      case TIOCMSET: mine = *bits; break;
      case TIOCMBIS: mine |= *bits; break;
      default: mine &= ~*bits; break;
    }
    if (own) *own = mine & (TIOCM_DTR | TIOCM_RTS);
    return 0;
  }
  return real_ioctl(fd, request, arg);
}
