/*
 * Runs SerialPort against fake devices and pseudo-terminals and checks its settings, its raw
 * transfer in both directions, and how a link ends or is closed. Bytes sent from the device side
 * come back through the port's callbacks, which run on its own reader thread, so the tests collect
 * them in an inbox, a promise or an atomic counter and wait on those. The closing tests then wait
 * until no thread with the reader's name is left before they assert that a count has stayed put;
 * asserted earlier, a late callback would slip past them.
 */
#include "link/SerialPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <termios.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "platform/ThreadName.h"
#include "platform/Uptime.h"
#include "support/ByteInbox.h"
#include "support/FakeDevice.h"
#include "support/ProcessThreads.h"
#include "support/PtyPair.h"
#include "support/TempFolder.h"
#include "support/ErrorText.h"

namespace vantrel {
namespace {

using test::bytes;

// The tests find the reader by this name, so the prefix has to match the one SerialPort gives its
// thread. Linux keeps only 15 characters of a thread name, so a long path is not fully part of it.
std::string readerName(const std::string& path) { return kernelThreadName("serial " + path); }

/// Every byte value, in an order that repeats only after a long stretch, so a lost, doubled or
/// reordered chunk shows.
std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  // A fixed start value gives the same bytes on every run; the unsigned arithmetic below wraps
  // modulo 2^32, which is well defined.
  std::uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    // Bit n of this generator repeats after 2^(n+1) steps, so its lowest bit merely alternates.
    // Bits 16 to 23 repeat only after 2^24 bytes, sixteen times the megabyte sent below.
    c = static_cast<char>(state >> 16);
  }
  return text;
}

TEST(SerialPort, OpensRaw8N1AtTheAskedSpeed) {
  test::FakeDevice device;
  for (const auto& [speed, code] : {std::pair{19200, B19200}, {115200, B115200}, {9600, B9600}}) {
    // Each round's port is destroyed at the end of the loop body; the next round opens the same
    // path and would otherwise find it busy.
    SerialPort port(device.path(), speed);
    termios settings{};
    ASSERT_EQ(::tcgetattr(device.deviceSide(), &settings), 0);
    EXPECT_EQ(::cfgetispeed(&settings), code) << speed;
    EXPECT_EQ(::cfgetospeed(&settings), code) << speed;
    EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(settings.c_cflag & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // Each of these flags would alter or swallow input: ICRNL turns a carriage return into a line
    // feed, and IXON takes 0x11 and 0x13 as flow control instead of passing them on.
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    // With VMIN 0 and VTIME 1 a read returns as soon as a byte is there, or empty after a tenth of
    // a second, so a silent line cannot block it for longer.
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_EQ(settings.c_cc[VTIME], 1);
  }
}

TEST(SerialPort, RefusesASpeedTheTerminalDoesNotKnowAndLetsTheDeviceGo) {
  test::FakeDevice device;
  try {
    SerialPort port(device.path(), 12345);
    FAIL() << "opened at 12345 bit/s";
  } catch (const LinkError& error) {
    EXPECT_EQ(error.kind(), LinkError::Kind::configure);
    EXPECT_STREQ(error.what(), "cannot configure serial port: speed 12345");
  }
  // A constructor that throws runs no destructor, so it has to release the descriptor itself. Were
  // the device still held, this open would fail as busy.
  EXPECT_NO_THROW(SerialPort(device.path(), 115200));
}

TEST(SerialPort, OpeningAMissingPathSaysWhy) {
  const std::string path = "/dev/vantrel-no-such-port";
  try {
    SerialPort port(path, 115200);
    FAIL() << "opened a missing path";
  } catch (const LinkError& error) {
    EXPECT_EQ(error.kind(), LinkError::Kind::open);
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.errorNumber(), ENOENT);
    EXPECT_EQ(std::string(error.what()), "cannot open " + path + ": No such file or directory");
  }
}

TEST(SerialPort, OpeningAFileThatIsNoTerminalFails) {
  test::TempFolder folder;
  const std::string path = folder.write("not-a-port", "").string();
  // A plain file can be opened, so the failure comes from the terminal calls that follow, with
  // ENOTTY; it is still reported as a failed open.
  EXPECT_EQ(test::errorText<LinkError>([&] { SerialPort(path, 115200); }),
            "cannot open " + path + ": Inappropriate ioctl for device");
}

TEST(SerialPort, ASecondOpenOfAHeldPortFailsUntilTheFirstLetsGo) {
  test::FakeDevice device;
  auto first = std::make_unique<SerialPort>(device.path(), 115200);
  const std::string busy = "cannot open " + device.path() + ": Device or resource busy";
  EXPECT_EQ(test::errorText<LinkError>([&] { SerialPort(device.path(), 115200); }), busy);

  // The object stays alive here, so it is close() alone that frees the device; the reset() further
  // down shows the destructor doing the same without a close.
  first->close();
  EXPECT_NO_THROW(SerialPort(device.path(), 115200));

  first = std::make_unique<SerialPort>(device.path(), 115200);
  EXPECT_EQ(test::errorText<LinkError>([&] { SerialPort(device.path(), 115200); }), busy);
  first.reset();
  EXPECT_NO_THROW(SerialPort(device.path(), 115200));
}

TEST(SerialPort, BytesReachBothSidesRawOnTheNamedReaderThread) {
  test::FakeDevice device;
  test::ByteInbox inbox;
  std::promise<std::string> threadName;
  std::once_flag named;
  // Declared after the inbox, promise and flag its callback uses, so it is destroyed before them
  // and no callback can reach a dead object.
  SerialPort port(device.path(), 115200);
  port.setOnBytes([&](Bytes chunk) {
    // The reader may deliver the bytes in several chunks, and setting a promise twice throws, so
    // only the first chunk reports the thread's name.
    std::call_once(named, [&] { threadName.set_value(test::currentThreadName()); });
    inbox.append(chunk);
  });

  // The length is passed explicitly because the embedded zero byte would end the string early. The
  // others are bytes a terminal in its usual mode would translate or act on.
  const std::string awkward("\r\n\x00\x11\x13\x03\x1A\x7F\xFF\x80 line\n", 15);
  ASSERT_TRUE(device.send(awkward));
  ASSERT_TRUE(inbox.waitForSize(awkward.size()));
  EXPECT_EQ(inbox.text(), awkward);
  EXPECT_EQ(threadName.get_future().get(), readerName(device.path()));

  port.write(bytes(awkward));
  ASSERT_TRUE(device.received().waitForSize(awkward.size()));
  EXPECT_EQ(device.received().text(), awkward);
}

TEST(SerialPort, OneMegabyteArrivesCompleteAndInOrderEachWay) {
  const std::string data = pattern(1 << 20);
  test::FakeDevice device;
  test::ByteInbox inbox;
  std::atomic<std::size_t> largestChunk = 0;
  SerialPort port(device.path(), 115200);
  port.setOnBytes([&](Bytes chunk) {
    // The separate load and store are enough because only the reader thread writes this value; it
    // is atomic for the read on the test's thread.
    largestChunk = std::max(largestChunk.load(), chunk.size());
    inbox.append(chunk);
  });

  ASSERT_TRUE(device.send(data, 30));
  ASSERT_TRUE(inbox.waitForSize(data.size(), 30));
  // Comparing inside EXPECT_TRUE keeps a failure from printing both megabytes.
  EXPECT_TRUE(inbox.text() == data);
  // With chunks of at most 4096 bytes, the megabyte takes at least 256 callbacks.
  EXPECT_LE(largestChunk.load(), 4096u);

  // One call hands over more than a terminal queue holds, so the write can finish only while the
  // device side keeps draining it.
  port.write(bytes(data));
  ASSERT_TRUE(device.received().waitForSize(data.size(), 30));
  EXPECT_TRUE(device.received().text() == data);
}

TEST(SerialPort, WritesFollowTheOpenState) {
  test::FakeDevice device;
  SerialPort port(device.path(), 115200);
  EXPECT_NO_THROW(port.write({}));
  port.write(bytes("a"));
  ASSERT_TRUE(device.received().waitForSize(1));
  EXPECT_EQ(device.received().text(), "a");

  port.close();
  EXPECT_EQ(test::errorText<LinkError>([&] { port.write(bytes("b")); }), "serial port is closed");
  // Even an empty write throws once the port is closed, so the closed check has to come before any
  // shortcut for empty data.
  EXPECT_EQ(test::errorText<LinkError>([&] { port.write({}); }), "serial port is closed");
}

/// The descriptors this process holds open on `path`.
std::vector<int> descriptorsOn(const std::string& path) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The overload with an error code does not throw when a descriptor vanishes between being
    // listed and being read; it yields an empty path, which matches nothing.
    std::error_code error;
    // Entries are links named by descriptor number: /proc/self/fd/7 leading to the path adds 7.
    if (std::filesystem::read_symlink(entry.path(), error) == path) found.push_back(std::stoi(entry.path().filename()));
  }
  return found;
}

TEST(SerialPort, AWriteTheSystemRefusesSaysWhyAndLeavesThePortOpen) {
  test::PtyPair pty;
  SerialPort port(pty.path(), 115200);
  std::vector<int> held = descriptorsOn(pty.path());
  // The pty pair may hold a descriptor on the same path. With that one removed, exactly one must
  // be left, or the test would not know which number to redirect.
  std::erase(held, pty.deviceSide());
  ASSERT_EQ(held.size(), 1u);
  const int portDescriptor = held[0];

  // For a moment the port's descriptor is a socket whose peer reads no more, so the kernel refuses
  // every write with EPIPE: a real failure that is not the device going away.
  const int device = ::dup(portDescriptor);
  // The copy in `device` keeps the port's terminal open while its number points at a socket;
  // without it dup2 would drop the terminal and there would be nothing to put back.
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  ::shutdown(sockets[1], SHUT_RD);
  // By default SIGPIPE would end the whole test process before write could return EPIPE.
  const sighandler_t previous = ::signal(SIGPIPE, SIG_IGN);
  ::dup2(sockets[0], portDescriptor);
  try {
    port.write(bytes("lost"));
    // ADD_FAILURE carries on where FAIL would return and skip restoring the descriptor and the
    // signal handler below.
    ADD_FAILURE() << "a refused write succeeded";
  } catch (const LinkError& error) {
    EXPECT_EQ(error.kind(), LinkError::Kind::write);
    EXPECT_EQ(error.errorNumber(), EPIPE);
    EXPECT_STREQ(error.what(), "serial write failed: Broken pipe");
  }
  ::dup2(device, portDescriptor);
  ::signal(SIGPIPE, previous);
  // The port's own descriptor is not in this list: the port still owns it and writes through it
  // next.
  for (const int descriptor : {device, sockets[0], sockets[1]}) ::close(descriptor);

  port.write(bytes("next"));
  EXPECT_EQ(pty.read(4), "next");
}

TEST(SerialPort, AHangUpEndsTheLinkOnceWithoutSpinning) {
  test::FakeDevice device;
  std::atomic<int> ended = 0;
  std::promise<std::string> endedThread;
  SerialPort port(device.path(), 115200);
  port.setOnEnded([&] {
    // Every call is counted, but only the first sets the promise, since a second set_value would
    // throw on the reader thread.
    if (++ended == 1) endedThread.set_value(test::currentThreadName());
  });

  const double unplugged = uptime();
  device.unplug();
  auto endedName = endedThread.get_future();
  ASSERT_EQ(endedName.wait_for(std::chrono::milliseconds(300)), std::future_status::ready);
  EXPECT_LT(uptime() - unplugged, 0.3);
  EXPECT_EQ(endedName.get(), readerName(device.path()));

  // The reader is gone, not polling a dead descriptor: nothing further can call back.
  EXPECT_TRUE(test::waitUntilNoThreadNamed(readerName(device.path()), 0.3));
  EXPECT_EQ(ended, 1);
  // The hang-up alone has closed the port for writing; close() has not been called yet.
  EXPECT_EQ(test::errorText<LinkError>([&] { port.write(bytes("x")); }), "serial port is closed");

  const double closing = uptime();
  port.close();
  EXPECT_LT(uptime() - closing, 0.1);
  EXPECT_EQ(ended, 1);
}

TEST(SerialPort, ClosingIsQuietAndASecondCloseReturnsAtOnce) {
  test::FakeDevice device;
  std::atomic<int> ended = 0;
  SerialPort port(device.path(), 115200);
  port.setOnEnded([&] { ++ended; });

  port.close();
  EXPECT_TRUE(test::waitUntilNoThreadNamed(readerName(device.path()), 0.5));
  const double again = uptime();
  port.close();
  EXPECT_LT(uptime() - again, 0.1);
  // Closing from this side is not reported as an ended link; onEnded is for a link that goes away
  // by itself.
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(device.plugged());
}

TEST(SerialPort, CloseFromInsideOnBytesReturnsAtOnceAndEndsTheCallbacks) {
  test::FakeDevice device;
  std::atomic<int> calls = 0;
  std::atomic<int> ended = 0;
  std::promise<double> closeTook;
  SerialPort port(device.path(), 115200);
  port.setOnEnded([&] { ++ended; });
  port.setOnBytes([&](Bytes) {
    // A second call is counted and leaves at once, so a failure shows in the count instead of as a
    // promise set twice.
    if (++calls > 1) return;
    const double start = uptime();
    // This runs on the reader thread, so close() must not wait for the reader to finish: it would
    // be waiting for itself.
    port.close();
    closeTook.set_value(uptime() - start);
  });

  ASSERT_TRUE(device.send("first"));
  EXPECT_LT(closeTook.get_future().get(), 0.1);
  EXPECT_TRUE(device.send("second"));
  EXPECT_TRUE(test::waitUntilNoThreadNamed(readerName(device.path()), 0.5));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(test::errorText<LinkError>([&] { port.write(bytes("x")); }), "serial port is closed");
}

TEST(SerialPort, CloseWaitsAtMostOneSecondForABusyReader) {
  test::FakeDevice device;
  std::atomic<int> calls = 0;
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  SerialPort port(device.path(), 115200);
  port.setOnBytes([&](Bytes) {
    if (++calls == 1) {
      entered.set_value();
      released.wait();
    }
  });

  ASSERT_TRUE(device.send("a"));
  // Closing before the reader is inside the callback would find it idle and return early, and the
  // lower bound of 0.9 seconds would fail.
  entered.get_future().wait();
  const double start = uptime();
  port.close();
  const double took = uptime() - start;
  EXPECT_GE(took, 0.9);  // it did wait for the reader...
  EXPECT_LT(took, 1.5);  // ...but no longer than a second
  // Sent while the reader is still held, so a chunk is waiting when the callback returns; the
  // reader has to see the close before it delivers again.
  ASSERT_TRUE(device.send("b"));
  release.set_value();
  EXPECT_TRUE(test::waitUntilNoThreadNamed(readerName(device.path()), 1));
  EXPECT_EQ(calls, 1);  // no chunk is delivered after close has returned
}

TEST(SerialPort, WritesRacingACloseEndClosedAndTouchNoOtherFile) {
  test::FakeDevice device;
  test::TempFolder folder;
  // Whether the close falls in the middle of a write depends on timing, so the race is run twenty
  // times.
  for (int round = 0; round < 20; ++round) {
    auto port = std::make_unique<SerialPort>(device.path(), 115200);
    std::atomic<bool> writing = true;
    std::thread writer([&] {
      const Bytes chunk(64, 'w');
      try {
        while (true) port->write(chunk);
      } catch (const LinkError& error) {
        EXPECT_EQ(error.kind(), LinkError::Kind::closed);
      }
      writing = false;
    });
    // Waiting for a first byte makes sure the writer is in its loop when close() comes.
    ASSERT_TRUE(device.received().waitForSize(1));
    port->close();
    // Take the lowest free descriptors at once, as any other open in the program would.
    std::vector<int> files;
    // open() returns the lowest free number, so one of these files is likely to get the one the
    // port just released. A write still using the old number would leave 'w' bytes in that file.
    for (int i = 0; i < 4; ++i) {
      files.push_back(::open((folder / ("file" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }
    // The writer uses the port through the pointer, so it has to end before the port is destroyed.
    writer.join();
    EXPECT_FALSE(writing);
    for (int i = 0; i < 4; ++i) {
      ::close(files[i]);
      EXPECT_EQ(folder.read("file" + std::to_string(i)), "") << "round " << round;
    }
    port.reset();
    // Each round must start with nothing received, or the wait for one byte would pass before the
    // new writer has written.
    device.received().take();
  }
}

TEST(SerialPort, CanBeDestroyedFromItsOwnCallback) {
  test::FakeDevice device;
  auto port = std::make_unique<SerialPort>(device.path(), 115200);
  std::promise<void> destroyed;
  port->setOnBytes([&](Bytes) {
    // The lambda still uses its captures after this, so the function object has to outlive the
    // SerialPort it was given to.
    port.reset();
    destroyed.set_value();
  });
  ASSERT_TRUE(device.send("bye"));
  destroyed.get_future().wait();
  EXPECT_TRUE(test::waitUntilNoThreadNamed(readerName(device.path()), 1));
  EXPECT_NO_THROW(SerialPort(device.path(), 115200));  // the device was let go
}

TEST(SerialPort, ScriptedDeviceAnswersAndUnplugsItself) {
  test::FakeDevice device([](test::FakeDevice& self, std::string_view received) {
    if (received.find("ping") != std::string_view::npos) self.send("pong\r\n");
    if (received.find("bye") != std::string_view::npos) self.unplug();
  });
  test::ByteInbox inbox;
  std::promise<void> ended;
  SerialPort port(device.path(), 115200);
  port.setOnBytes([&](Bytes chunk) { inbox.append(chunk); });
  // Relies on the end being reported once, as a second set_value would throw.
  port.setOnEnded([&] { ended.set_value(); });

  port.write(bytes("ping"));
  EXPECT_TRUE(inbox.waitFor("pong\r\n"));
  port.write(bytes("bye"));
  EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_FALSE(device.plugged());
  EXPECT_FALSE(device.send("late"));
  EXPECT_EQ(device.received().text(), "pingbye");
}

}  // namespace
}  // namespace vantrel
