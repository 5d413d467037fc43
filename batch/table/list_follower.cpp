#include "batch/table/list_follower.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What makes a file another list: written and closed, renamed or linked into place, gone.
constexpr std::uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

// The folder and the name of `path`: "net.txt" is "." and "net.txt".
void split_path(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

}  // namespace

ListFollower::~ListFollower() {
  if (inotify_ >= 0) {
    close(inotify_);
  }
}

bool ListFollower::follow(const std::vector<std::string>& files) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    return false;
  }
  files_ = files;
  watch_folders();
  note_read();  // as the watch read them at its start
  return true;
}

void ListFollower::watch_folders() {
  watched_.clear();
  const auto add = [this](const std::string& path) {
    std::string folder;
    std::string name;
    split_path(path, folder, name);
    // A folder watched already gives the same watch again.
    const int watch = inotify_add_watch(inotify_, folder.c_str(), kFolderEvents | IN_ONLYDIR);
    if (watch >= 0) {
      watched_.push_back({watch, name, path});
    }
  };
  for (const std::string& file : files_) {
    add(file);
    struct stat status {};
    if (lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      const std::unique_ptr<char, decltype(&std::free)> target(realpath(file.c_str(), nullptr),
                                                               std::free);
      if (target != nullptr) {
        add(target.get());
      }
    }
  }
}

const ListFollower::Watched* ListFollower::followed(int folder, const char* name) const {
  for (const Watched& watched : watched_) {
    if (watched.folder == folder && watched.name == name) {
      return &watched;
    }
  }
  return nullptr;
}

bool ListFollower::take_events() {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  bool changed = false;
  for (;;) {
    const ssize_t count = read(inotify_, buffer, sizeof buffer);
    if (count <= 0) {
      break;  // nothing more waits (EAGAIN), or the descriptor failed: no change seen
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        changed = true;  // events were lost: the lists are read again
        continue;
      }
      const Watched* const file = event->len == 0 ? nullptr : followed(event->wd, event->name);
      if (file == nullptr) {
        continue;
      }
      if ((event->mask & IN_CREATE) != 0) {
        // A file made is read once its writer closes it; a symlink is whole as it is made.
        struct stat status {};
        changed = changed || (lstat(file->path.c_str(), &status) == 0 && S_ISLNK(status.st_mode));
        continue;
      }
      changed = true;
    }
  }
  if (changed) {
    watch_folders();  // a symlink may point elsewhere now
  }
  return changed;
}

ListFollower::Stamp ListFollower::stamp_of(const std::string& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) {
    return {};
  }
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool ListFollower::same(const Stamp& a, const Stamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

void ListFollower::note_read() {
  read_.clear();
  for (const std::string& file : files_) {
    read_.push_back(stamp_of(file));
  }
}

bool ListFollower::changed_since_read() const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (i >= read_.size() || !same(stamp_of(files_[i]), read_[i])) {
      return true;
    }
  }
  return false;
}
