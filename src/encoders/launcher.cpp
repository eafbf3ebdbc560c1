// A thin launcher in encoder/: runs the system's encoder program with the
// arguments it was given, preceded by the options this program always wants.
// TARGET_PROGRAM and EXTRA_ARGS ("a,b") are set by the build.

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string SelfDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

std::string RealDir(const std::string& dir) {
  char buf[PATH_MAX];
  return realpath(dir.c_str(), buf) ? std::string(buf) : dir;
}

// The system program: first the usual places, then PATH, never this folder
// (a PATH that holds encoder/ would otherwise make us start ourselves).
std::string FindTarget(const char* name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::string p = std::string(dir) + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  const std::string self = SelfDir();
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    if (dir.empty() || RealDir(dir) == self) continue;
    const std::string p = dir + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string target = FindTarget(TARGET_PROGRAM);
  if (target.empty()) {
    std::fprintf(stderr, "%s: the program \"%s\" is not installed\n", argv[0], TARGET_PROGRAM);
    return 127;
  }
  std::vector<std::string> extra;
  std::string list = EXTRA_ARGS;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) extra.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::vector<char*> args;
  args.push_back(const_cast<char*>(TARGET_PROGRAM));
  for (std::string& e : extra) args.push_back(e.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(target.c_str(), args.data());
  std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], target.c_str(), std::strerror(errno));
  return 127;
}
