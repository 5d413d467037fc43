#include "batch/table/list_follower.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What makes a file another list: renamed or linked into its place, or gone, as its folder
// tells; written and closed, as the file itself tells, so that the other files written in a
// busy folder (/tmp) wake nothing.
constexpr std::uint32_t kFolderEvents = IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE;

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

bool ListFollower::follow(const std::vector<std::string>& files) {
  inotify_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify_) {
    return false;
  }
  files_ = files;
  watch_folders();
  note_read();  // as the watch read them at its start
  return true;
}

void ListFollower::watch_folders() {
  std::vector<int> file_watches;  // those before, each given up below unless watched again
  for (const Watched& watched : watched_) {
    if (watched.name.empty()) {
      file_watches.push_back(watched.folder);
    }
  }
  watched_.clear();
  const auto add = [this](const std::string& path) {
    std::string folder;
    std::string name;
    split_path(path, folder, name);
    // A folder or file watched already gives the same watch again.
    const int watch = inotify_add_watch(inotify_.get(), folder.c_str(), kFolderEvents | IN_ONLYDIR);
    if (watch >= 0) {
      watched_.push_back({watch, name, path});
    }
    const int file = inotify_add_watch(inotify_.get(), path.c_str(), kFileEvents);
    if (file >= 0) {
      watched_.push_back({file, "", path});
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
  for (const int watch : file_watches) {
    if (followed(watch, "") == nullptr) {
      inotify_rm_watch(inotify_.get(), watch);  // a file no longer in place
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

ListChange ListFollower::take_events() {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  ListChange change = ListChange::kNone;
  const auto note = [&change](ListChange seen) { change = std::max(change, seen); };
  for (;;) {
    const ssize_t count = read(inotify_.get(), buffer, sizeof buffer);
    if (count <= 0) {
      break;  // nothing more waits (EAGAIN), or the descriptor failed: no change seen
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        note(ListChange::kWhole);  // events were lost: the lists are read again
        continue;
      }
      // A file's own watch tells no name; a folder's, the name of the file in it.
      const Watched* const file = followed(event->wd, event->len == 0 ? "" : event->name);
      if (file == nullptr) {
        continue;
      }
      if ((event->mask & IN_CREATE) != 0) {
        // A file made is read once its writer closes it; a symlink is whole as it is made.
        struct stat status {};
        if (lstat(file->path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
          note(ListChange::kWhole);
        }
        continue;
      }
      note((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0 ? ListChange::kGone
                                                            : ListChange::kWhole);
    }
  }
  if (change != ListChange::kNone) {
    watch_folders();  // a symlink may point elsewhere now
  }
  return change;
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
