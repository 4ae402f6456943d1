// C interface of the command runner and the quoting utilities.
#include <kelvix/runner.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/appliance_root.h"
#include "frame/c_api.h"
#include "frame/quoting.h"
#include "frame/runner.h"

using nas::guarded;

extern "C" {

int vrex_exec_v(const char *stdout_file, const char *stderr_file, const char *trace_file, const char *path,
                char *const argv[]) {
  return guarded(
      [&] {
        nas::frame::RunRequest rq;
        rq.stdout_file = stdout_file;
        rq.stderr_file = stderr_file;
        rq.trace_file = trace_file;
        rq.program = path;
        rq.argv = argv;
        return nas::frame::run_program(rq);
      },
      -1);
}

int vrex_exec(const char *stdout_file, const char *stderr_file, const char *trace_file, const char *path, ...) {
  if (path == nullptr) return -1;
  std::vector<const char *> args;
  va_list ap;
  va_start(ap, path);
  const int rc = guarded(
      [&] {
        args.push_back(path + std::strlen(path) - nas::frame::base_name(path).size());
        for (const char *a = va_arg(ap, const char *); a != nullptr; a = va_arg(ap, const char *))
          args.push_back(a);
        args.push_back(nullptr);
        return 0;
      },
      -1);
  va_end(ap);
  if (rc != 0) return -1;
  return vrex_exec_v(stdout_file, stderr_file, trace_file, path, const_cast<char *const *>(args.data()));
}

int vrex_mktmpname(char *template_path) {
  if (template_path == nullptr) return -1;
  return guarded(
      [&] {
        const std::size_t len = std::strlen(template_path);
        if (len < 6 || std::strcmp(template_path + len - 6, "XXXXXX") != 0) return -1;
        std::string host = nas::frame::host_path(template_path);
        const int fd = ::mkostemp(host.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        ::close(fd);
        std::memcpy(template_path + len - 6, host.data() + host.size() - 6, 6);
        return 0;
      },
      -1);
}

int Str_Trans_CmdStr(const char *src, char *dst) {
  if (src == nullptr || dst == nullptr) return NAS_ERR_BAD_ARG;
  return nas::frame::escape_for_double_quotes(src, dst);
}

int Get_Command_Line_Parameter_String(const char *src, char *dst, int size) {
  if (src == nullptr || dst == nullptr) return NAS_ERR_BAD_ARG;
  return nas::frame::single_quote_word(src, dst, size);
}

}  // extern "C"
