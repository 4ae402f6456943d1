// The volume records while memory runs out: from a chosen allocation on,
// every operator new fails. A program of its own, as it replaces operator
// new for everything linked into it.
#include <kelvix/result.h>
#include <kelvix/volume.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/memory_gone_from.h"
#include "tests/support/sandbox_test.h"

// The leak check of the sanitizer build, when it is linked in.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

// Exit statuses of a child.
constexpr int kSucceeded = 0;
constexpr int kOutOfMemory = 1;     // NAS_ERR_NO_MEMORY, out-parameter untouched
constexpr int kOtherCode = 2;
constexpr int kOutChanged = 3;      // failed, yet the out-parameter changed
constexpr int kLeaked = 4;          // failed and left memory nobody can free

// A child's verdict, after the leak check where there is one (a child
// leaves through _exit, past the check that runs at exit).
int verdict(int status) {
  if (status == kOutOfMemory && __lsan_do_recoverable_leak_check != nullptr &&
      __lsan_do_recoverable_leak_check() != 0)
    return kLeaked;
  return status;
}

class VolumeAllocFault : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    write("/etc/volume.conf",
          "[VOL_1]\nvolName = DataVol1\nmappingName = CACHEDEV1_DATA\ndriveNo = 1\nfsType = 9\nstatus = Ready\n"
          "[VOL_2]\nvolName = DataVol2\nmappingName = CACHEDEV2_DATA\ndriveNo = 2\nfsType = 9\n");
    write("/proc/mounts", "/dev/mapper/cachedev1 /share/CACHEDEV1_DATA ext4 rw 0 0\n");
  }
};

// A call that runs out of memory at any allocation returns NAS_ERR_NO_MEMORY
// with its out-parameter as it was, and drops nothing it allocated (the
// sanitizer build checks for leaks).
TEST_F(VolumeAllocFault, OutOfMemoryLeavesTheOutParameterAndLeaksNothing) {
  struct Case {
    const char *what;
    std::function<int(long)> call;  // runs with memory gone from allocation n
  };
  const Case cases[] = {
      {"Get_One_Volume_Conf_Ex",
       [](long n) {
         NAS_VOLUME_CONF_EX conf, before;
         std::memset(&conf, 0x5a, sizeof conf);
         before = conf;
         nas::testing::fail_allocations_from(n);
         const int rc = Get_One_Volume_Conf_Ex(1, &conf);
         nas::testing::allow_allocations();
         if (rc == NAS_OK) return kSucceeded;
         if (std::memcmp(&conf, &before, sizeof conf) != 0) return kOutChanged;
         return verdict(rc == NAS_ERR_NO_MEMORY ? kOutOfMemory : kOtherCode);
       }},
      {"Get_All_Volumes_Conf_Ex_2",
       [](long n) {
         NAS_VOLUME_CONF_EX *list = reinterpret_cast<NAS_VOLUME_CONF_EX *>(&list);
         NAS_VOLUME_CONF_EX *const before = list;
         nas::testing::fail_allocations_from(n);
         const int rc = Get_All_Volumes_Conf_Ex_2(&list);
         nas::testing::allow_allocations();
         if (rc == 2) {
           Free_Volume_Conf_List(list);
           return kSucceeded;
         }
         if (list != before) return kOutChanged;
         return verdict(rc == NAS_ERR_NO_MEMORY ? kOutOfMemory : kOtherCode);
       }},
  };
  for (const Case &c : cases) {
    long n = 1;
    for (;; ++n) {
      const int status = nas::testing::run_in_child([&] { return c.call(n); });
      const std::string at = std::string(c.what) + ", memory gone from allocation " + std::to_string(n);
      ASSERT_NE(status, -1) << at << ": the call did not return";
      if (status == kSucceeded) break;
      ASSERT_EQ(status, kOutOfMemory) << at << " (3: out-parameter changed, 4: leaked)";
    }
    EXPECT_GT(n, 1) << c.what << ": no allocation met";
  }
}

}  // namespace
