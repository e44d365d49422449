// For tests of the writers that fill a file beside their target and move it
// over the target: the first name such a file takes ("<target>.<pid>.tmp")
// is held before the write, by a link to another file or by a file of its
// own. The write still lands whole in the target; what held the name, and
// the file a link leads to, stay as they were; nothing else is left beside.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace planted {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// The names in target's folder that begin with target's name and a dot (the
// writers' files beside it among them).
inline std::set<std::string> Beside(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  std::set<std::string> found;
  for (const std::string& n : Names(folder))
    if (n.compare(0, prefix.size(), prefix) == 0) found.insert(n);
  return found;
}

enum class Holder { kLink, kFile, kLinkToNowhere };

inline const char* HolderName(Holder h) {
  return h == Holder::kLink ? "a link to another file" : h == Holder::kFile ? "a file" : "a link to no file";
}

// Runs write (which writes target, a file-system path, and answers whether it
// did) once with each kind of holder at the writer's first name, in a folder
// of its own under the test's temporary folder, then check(target). target is
// "<folder>/<name>"; the folder goes at the end.
inline void WritesPastHeldNames(const std::string& name, const std::function<bool(const std::string&)>& write,
                                const std::function<void(const std::string&)>& check) {
  for (Holder holder : {Holder::kLink, Holder::kFile, Holder::kLinkToNowhere}) {
    SCOPED_TRACE(std::string("held by ") + HolderName(holder) + ": " + name);
    std::string folderName = ::testing::TempDir() + "kdplantedXXXXXX";
    ASSERT_NE(mkdtemp(&folderName[0]), nullptr);
    const std::string folder = folderName + "/";
    const std::string target = folder + name;
    const std::string first = target + "." + std::to_string((long)getpid()) + ".tmp";
    const std::string other = folder + "other.txt", nowhere = folder + "nowhere.txt";
    { std::ofstream(other, std::ios::binary) << "another's file"; }
    if (holder == Holder::kFile) {
      std::ofstream(first, std::ios::binary) << "held";
    } else {
      ASSERT_EQ(0, symlink((holder == Holder::kLink ? other : nowhere).c_str(), first.c_str()));
    }
    EXPECT_TRUE(write(target));
    check(target);
    EXPECT_EQ("another's file", Slurp(other));
    struct stat st;
    if (holder == Holder::kFile) {
      ASSERT_EQ(0, lstat(first.c_str(), &st));
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ("held", Slurp(first));
    } else {
      ASSERT_EQ(0, lstat(first.c_str(), &st));
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_NE(0, access(nowhere.c_str(), F_OK));  // not made through the link
    }
    const std::set<std::string> want = {name, "other.txt", first.substr(folder.size())};
    EXPECT_EQ(want, Names(folderName));
    std::system(("rm -rf '" + folderName + "'").c_str());
  }
}

}  // namespace planted
