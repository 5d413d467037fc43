#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "cli/owned.h"

// The list files of a watch, followed as a net's coordinator changes them: inotify on each
// file's folder, so that a file renamed into place (as editors, rsync and configuration tools
// save one) is seen as well as one written in place, and on a symlink's target's folder too.
// A change counts when a writer closes the file, a file or symlink is renamed or linked into
// its place, or it is deleted: never while it is being written, so that a half-written file is
// not read.
// What the events said of the lists: nothing, a file gone (deleted or moved away: a tool that
// saves by deleting and renaming brings the new one at once), or a file whole in its place.
enum class ListChange { kNone, kGone, kWhole };

class ListFollower {
 public:
  // Follows `files` (paths as given; standard input is none of them). Returns false, with the
  // reason in errno, when inotify cannot be had.
  bool follow(const std::vector<std::string>& files);
  int descriptor() const { return inotify_.get(); }
  // Reads every event waiting, without waiting for more: what they say, the most of it.
  ListChange take_events();
  // The files as they stand are the ones read now (called as the lists are read, by a SIGHUP
  // or a change): a change already read, or a fault already said, is not read again.
  void note_read();
  // Whether a file is another than when it was last read: another file, size or time, or gone.
  bool changed_since_read() const;

 private:
  struct Watched {
    int folder;        // the watch on the folder, or on the file itself
    std::string name;  // the file's name in the folder; "" for the file's own watch
    std::string path;  // the file, as given or as a symlink led to it
  };
  // Watches the folders of the files and of the symlinks' targets as they stand now.
  void watch_folders();
  // The file `name` of the folder watched as `folder`, or nullptr where it is none of ours.
  const Watched* followed(int folder, const char* name) const;

  // What a file is, as stat(2) tells it through a symlink: all zero where it is not there.
  struct Stamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
  };
  static Stamp stamp_of(const std::string& file);
  static bool same(const Stamp& a, const Stamp& b);

  Descriptor inotify_;
  std::vector<std::string> files_;
  std::vector<Stamp> read_;  // each file as it was last read
  std::vector<Watched> watched_;
};
