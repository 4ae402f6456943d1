/*
 * Writes records through both entry points, Write_Event_Log() and naslog_event_add(), and reads
 * the shared log file back as text. The tests cover the layout and escaping of a record, the cut
 * of a long message, and the results for bad input and a log that cannot be opened. The last one
 * makes a child process hold the file's lock while a timer interrupts the writer.
 */
#include "frame/event_log.h"

#include <kelvix_platform/event_log.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/sandbox_test.h"

namespace {

class EventLog : public nas::testing::SandboxTest {};

TEST_F(EventLog, OneRecordPerLineWithFieldsEscaped) {
  EXPECT_EQ(nas::frame::Write_Event_Log("share \"docs\" created", 0), 0);
  NASLOG_EVENT ev = {};
  ev.severity = 2;
  std::strcpy(ev.user, "ali\tce");
  std::strcpy(ev.source_address, "127.0.0.1");
  std::strcpy(ev.application, "web");
  std::strcpy(ev.message, "line one\nline\\two\r");
  EXPECT_EQ(naslog_event_add(&ev), 0);
  // Must add nothing as well: the second record is compared with all the rest of the file.
  EXPECT_EQ(naslog_event_add(nullptr), -1);

  const std::string log = read("/var/log/kelvix_nas/event.log");
  const auto first_end = log.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  const std::string first = log.substr(0, first_end);
  const std::string second = log.substr(first_end + 1);
  // time \t severity \t user \t address \t application \t message
  EXPECT_EQ(first.substr(19), "\t0\t\t\tframe_test\tshare \"docs\" created");
  // The first 19 characters, the time, differ from run to run and are left out.
  EXPECT_EQ(second.substr(19), "\t2\tali\\tce\t127.0.0.1\tweb\tline one\\nline\\\\two\\r\n");
}

TEST_F(EventLog, LongMessageIsCutAndFailureIsReported) {
  const std::string longer(3000, 'm');
  EXPECT_EQ(nas::frame::Write_Event_Log(longer.c_str(), 1), 0);
  const std::string log = read("/var/log/kelvix_nas/event.log");
  // Of 3000 characters 1024 are kept, and the line end still follows them.
  EXPECT_NE(log.find(std::string(1024, 'm') + "\n"), std::string::npos);
  EXPECT_EQ(log.find(std::string(1025, 'm')), std::string::npos);

  // A log that cannot be opened (a folder in its place) is a failure.
  ASSERT_EQ(::unlink(host("/var/log/kelvix_nas/event.log").c_str()), 0);
  ASSERT_EQ(::mkdir(host("/var/log/kelvix_nas/event.log").c_str(), 0755), 0);
  EXPECT_EQ(nas::frame::Write_Event_Log("lost", 0), -1);
}

// A caller with a timer whose handler does not restart system calls: a
// record that has to wait for another writer's lock is still written.
TEST_F(EventLog, WaitForTheLogsLockOutlastsSignals) {
  ASSERT_EQ(nas::frame::Write_Event_Log("first", 0), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The child's own open file carries the lock, which goes when the child exits.
    const int fd = ::open(host("/var/log/kelvix_nas/event.log").c_str(), O_WRONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    ::usleep(300 * 1000);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte;
  // Blocks until the child has the lock. If the child fails, the pipe closes and read() returns 0.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  struct sigaction tick {}, old_action {};
  // sa_flags stays 0, so SA_RESTART is off and a blocked call returns EINTR.
  tick.sa_handler = [](int) {};
  ASSERT_EQ(::sigaction(SIGALRM, &tick, &old_action), 0);
  // About 15 ticks fall within the 300 ms hold.
  const itimerval every_20ms{{0, 20000}, {0, 20000}};
  itimerval old_timer{};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &every_20ms, &old_timer), 0);
  const int rc = nas::frame::Write_Event_Log("second", 0);
  ::setitimer(ITIMER_REAL, &old_timer, nullptr);
  ::sigaction(SIGALRM, &old_action, nullptr);
  int status = -1;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(read("/var/log/kelvix_nas/event.log").find("\tsecond\n"), std::string::npos);
}

}  // namespace
