/* Modem lines for ptys, part of the simulated hardware in tests.
 *
 * A pty has no modem lines: TIOCMGET fails with ENOTTY natively, and under
 * Wine GetCommModemStatus fails (error 50), so a port opened on a pty could
 * never get through the open sequence a real USB adapter passes. Preloaded
 * (LD_PRELOAD) into the test process or the Wine processes, this answers the
 * four modem-line requests on a pty slave as a null-modem cable would: DSR,
 * CTS and DCD up, DTR and RTS as last set.
 *
 * It also counts what a USB adapter's driver would hold unsent: a pty has no
 * output queue (TIOCOUTQ is always 0 and its buffer takes some 20 kB), so a
 * controller that stops reading could never be told from one that reads.
 * rigsim writes /dev/shm/vr_pty_line_N (N the pty's number) as 1 while it
 * does not read; the bytes written to that pty meanwhile are its unsent
 * bytes, and TIOCOUTQ on the slave answers them (0 again once it reads).
 * Every other request, and every other file, goes to the real call. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

static int (*real_ioctl)(int, unsigned long, ...);
/* DTR/RTS per descriptor; descriptors above the table keep both up. */
static int lines[1024];

/* The pty's number (as in /dev/pts/N), or -1 for any other file. */
static int pty_number(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
  /* UNIX98 pty slaves: majors 136-143. */
  if (major(st.st_rdev) < 136 || major(st.st_rdev) > 143) return -1;
  return (int)((major(st.st_rdev) - 136) * 256 + minor(st.st_rdev));
}

static int is_pty_slave(int fd) { return pty_number(fd) >= 0; }

/* Unsent bytes per pty number (numbers past the table are never counted). */
static unsigned long unsent[2048];

static int not_reading(int pty) {
  char path[64], c = '0';
  snprintf(path, sizeof path, "/dev/shm/vr_pty_line_%d", pty);
  int f = open(path, O_RDONLY | O_CLOEXEC);
  if (f < 0) return 0;
  if (read(f, &c, 1) != 1) c = '0';
  close(f);
  return c == '1';
}

static ssize_t (*real_write)(int, const void*, size_t);

ssize_t write(int fd, const void* buf, size_t count) {
  if (!real_write) real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const ssize_t n = real_write(fd, buf, count);
  if (n > 0) {
    const int saved = errno;
    const int pty = pty_number(fd);
    if (pty >= 0 && pty < 2048) {
      if (not_reading(pty))
        unsent[pty] += (unsigned long)n;
      else
        unsent[pty] = 0;
    }
    errno = saved;
  }
  return n;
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
      case TIOCMGET:
        *bits = (mine & (TIOCM_DTR | TIOCM_RTS)) | TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
        return 0;
      case TIOCMSET: mine = *bits; break;
      case TIOCMBIS: mine |= *bits; break;
      default: mine &= ~*bits; break;
    }
    if (own) *own = mine & (TIOCM_DTR | TIOCM_RTS);
    return 0;
  }
  if (request == TIOCOUTQ) {
    const int pty = pty_number(fd);
    if (pty >= 0 && pty < 2048) {
      if (!arg) {
        errno = EFAULT;
        return -1;
      }
      if (!not_reading(pty)) unsent[pty] = 0;
      *(int*)arg = unsent[pty] > 0x7fffffffUL ? 0x7fffffff : (int)unsent[pty];
      return 0;
    }
  }
  return real_ioctl(fd, request, arg);
}
