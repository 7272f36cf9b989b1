// The file browser's three lists: drives, the directory tree, and the files of a directory.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/listing.hpp"
#include "tui/list_box.hpp"

namespace tui {

// One row that drops down into the list of drives. Choosing another drive raises Change.
class DriveList : public Control {
  public:
    DriveList(std::string name, Rect rect, int tabIndex, std::vector<std::string> drives,
              std::string drive);

    [[nodiscard]] const std::string& drive() const { return drive_; }
    void setDrive(const std::string& drive);
    [[nodiscard]] bool dropped() const { return dropped_; }

    [[nodiscard]] bool tabStop() const override { return true; }
    [[nodiscard]] bool takesLetters() const override { return true; }
    void draw(Painter& p, Rect at, bool focused) const override;
    [[nodiscard]] bool hasOverlay() const override { return dropped_; }
    [[nodiscard]] Rect overlayRect(Rect at) const override;
    void drawOverlay(Painter& p, Rect at) const override;
    bool key(const Event& e) override;
    void mouse(const Event& e, int row, int col) override;
    void focusChanged(bool focused) override;

  private:
    void choose(int index);
    [[nodiscard]] int indexOf(const std::string& drive) const;
    // How `drive` is named in the list's columns.
    [[nodiscard]] std::string labelOf(const std::string& drive) const;

    std::vector<std::string> drives_;
    std::vector<std::string> labels_;  // one for each of drives_, all different
    std::string drive_;
    bool dropped_ = false;
    int highlight_ = 0;
};

// The chain of directories from the root down to `path`, then its subdirectories.
class DirList : public ListBox {
  public:
    // `listings` is shared with the file list of the same browser and outlives both. Starts on
    // `workingDirectory` with only the chain down to it; setPath lists it.
    DirList(std::string name, Rect rect, int tabIndex, os::ListingCache& listings,
            std::vector<std::string> drives, const std::string& workingDirectory);

    // Runs the directory change that a double click makes, so that the program can answer its
    // failure; without it the change runs directly.
    std::function<void(const std::function<void()>&)> guard;

    [[nodiscard]] const std::string& path() const { return path_; }
    // Lists `path` (throws os::Error when it cannot be listed, changing nothing); raises Change
    // when it differs.
    void setPath(const std::string& path);
    // Moves to the directory the drive was last left in (its mount point at first).
    void changeToDrive(const std::string& drive);
    // The full path of entry `i`.
    [[nodiscard]] const std::string& list(int i) const {
        return entries_.at(static_cast<std::size_t>(i));
    }

    bool key(const Event& e) override;

  protected:
    void activated() override;

  private:
    // Shows the chain from the root down to `dir`, then `subdirs`, one step further in.
    void show(const std::string& dir, const std::vector<std::string>& subdirs);

    os::ListingCache& listings_;
    std::string path_;
    std::vector<std::string> entries_;
    std::vector<std::string> drives_;
    std::map<std::string, std::string> driveDirectory_;
};

// The ordinary files of `path` that match `pattern`; none when `path` cannot be read.
class FileList : public ListBox {
  public:
    FileList(std::string name, Rect rect, int tabIndex, os::ListingCache& listings,
             std::string pattern);

    [[nodiscard]] const std::string& path() const { return path_; }
    void setPath(const std::string& path);
    [[nodiscard]] const std::string& pattern() const { return pattern_; }
    void setPattern(const std::string& pattern);
    // The highlighted name, empty when none is highlighted.
    [[nodiscard]] std::string fileName() const;
    [[nodiscard]] const std::vector<std::string>& names() const { return items(); }

  protected:
    void activated() override { raise(onDblClick); }

  private:
    void refill();

    os::ListingCache& listings_;
    std::string path_;
    std::string pattern_;
};

}  // namespace tui
