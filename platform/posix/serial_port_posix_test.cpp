// The Linux serial backend on a pty of the test's own: the line settings
// the link asks for as the kernel stores them, and a port's USB identity
// read from a sysfs tree (VELLORAPID_SYSFS_ROOT) when no COMn.id file
// gives one.
#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/serial_port.h"

namespace vr::platform {
namespace {

namespace fs = std::filesystem;

// A scratch port directory: COMn links made by each test.
class PosixSerial : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vr_serial_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("VELLORAPID_PORT_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    unsetenv("VELLORAPID_PORT_DIR");
    unsetenv("VELLORAPID_SYSFS_ROOT");
    fs::remove_all(dir_);
  }
  std::string openPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    return ptsname(master_);
  }
  fs::path dir_;
  int master_ = -1;
};

TEST_F(PosixSerial, LineSettingsReachTheKernelAsTheLinkAsksThem) {
  const std::string slave = openPty();
  fs::create_symlink(slave, dir_ / "COM4");
  EXPECT_TRUE(SerialPort::deviceExists(4));
  EXPECT_FALSE(SerialPort::deviceExists(5));
  EXPECT_NE(serialLastError(), 0u);

  SerialPort port;
  ASSERT_TRUE(port.open(4));
  ASSERT_TRUE(port.configureLine(SerialLineSettings{}));
  termios2 t{};
  const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, TCGETS2, &t), 0);
  ::close(fd);
  EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
  EXPECT_EQ(t.c_ospeed, 250000u);
  EXPECT_EQ(t.c_ispeed, 250000u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);  // binary, as a Windows port
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // No sharing: a second open of the same port is refused.
  SerialPort second;
  EXPECT_FALSE(second.open(4));

  // Bytes pass through unchanged, 0x0A 0x0D included.
  ASSERT_TRUE(port.setTotalTimeouts(1000, 1000));
  const std::uint8_t frame[8] = {0xF9, 0xF9, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x0D};
  std::size_t n = 0;
  ASSERT_TRUE(port.write(frame, 8, n));
  EXPECT_EQ(n, 8u);
  std::uint8_t got[8] = {};
  ASSERT_EQ(::read(master_, got, 8), 8);
  EXPECT_EQ(std::memcmp(got, frame, 8), 0);
  ASSERT_EQ(::write(master_, frame, 8), 8);
  ASSERT_TRUE(port.read(got, 8, n));
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::memcmp(got, frame, 8), 0);

  // A read with nothing coming returns short after the total time-out.
  ASSERT_TRUE(port.setTotalTimeouts(50, 50));
  ASSERT_TRUE(port.read(got, 8, n));
  EXPECT_EQ(n, 0u);

  // The far end going away fails the port for good.
  ::close(master_);
  master_ = -1;
  std::uint32_t waiting = 0;
  EXPECT_FALSE(port.clearErrors(waiting));
  EXPECT_NE(serialLastError(), 0u);
  EXPECT_FALSE(port.read(got, 8, n));
}

TEST_F(PosixSerial, UsbIdentityComesFromSysfsWithoutAnIdFile) {
  // /dev/null stands in for the tty: a character device whose name, "null",
  // the fake sysfs tree knows as a USB serial adapter.
  const fs::path sys = dir_ / "sys";
  const fs::path usb = sys / "devices/pci0000:00/usb1/1-2";
  fs::create_directories(usb / "1-2:1.0/ttyUSB0");
  std::ofstream(usb / "idVendor") << "1a86\n";
  std::ofstream(usb / "idProduct") << "7523\n";
  fs::create_directories(sys / "class/tty/null");
  fs::create_directory_symlink(usb / "1-2:1.0", sys / "class/tty/null/device");
  setenv("VELLORAPID_SYSFS_ROOT", sys.c_str(), 1);
  fs::create_symlink("/dev/null", dir_ / "COM3");
  fs::create_symlink("/dev/null", dir_ / "COM6");
  std::ofstream(dir_ / "COM6.id") << "USB\\VID_0483&PID_5740\n";
  fs::create_symlink(dir_ / "gone", dir_ / "COM9");  // not present

  std::vector<std::string> names;
  ASSERT_TRUE(listDosDevices(names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"COM3", "COM6", "COM9"}));

  std::vector<std::pair<std::string, std::string>> seen;
  ASSERT_TRUE(forEachComPortDevice([&](const ComPortDevice& d) {
    EXPECT_TRUE(d.hasFriendlyName);
    EXPECT_TRUE(d.hasHardwareIds);
    seen.emplace_back(d.friendlyName, d.hardwareIds);
    return false;
  }));
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 2u);  // COM9's device is not present
  EXPECT_EQ(seen[0].first, "null (COM3)");
  EXPECT_EQ(seen[0].second, std::string("USB\\VID_1A86&PID_7523\0\0", 23));
  EXPECT_EQ(seen[1].first, "null (COM6)");
  EXPECT_EQ(seen[1].second, std::string("USB\\VID_0483&PID_5740\0\0", 23));
}

}  // namespace
}  // namespace vr::platform
