/*
 * Runs the drive, directory and file lists of the file browser. DriveList keeps a chosen drive and
 * a drop-down drawn as an overlay. DirList shows the path to the current directory with its
 * subdirectories below, and remembers for each drive where it was last. FileList shows the
 * matching names of one directory. The lists do not call each other: DriveList and DirList raise
 * Change, and the program passes the new drive or path on through changeToDrive and setPath. Both
 * directory lists read through a shared ListingCache.
 */
#include "tui/file_lists.hpp"

#include <algorithm>
#include <filesystem>

#include "os/drives.hpp"
#include "os/error.hpp"
#include "os/listing.hpp"
#include "os/wildcard.hpp"
#include "tui/drive_labels.hpp"

namespace tui {
namespace {

// An absolute, lexically normal directory path without a trailing "/" (except the root).
std::string normalDirectory(const std::string& path) {
    // Works on the text alone, without reading the disk: "/home/a/../b/" becomes "/home/b".
    // Symbolic links are not resolved, and an empty path ends up as the root.
    std::string p = std::filesystem::path(path).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p.empty() ? "/" : p;
}

// The root is handled first because nothing follows its only slash, which would leave its row
// blank.
std::string lastComponent(const std::string& dir) {
    if (dir == "/") return "/";
    return dir.substr(dir.find_last_of('/') + 1);
}

}  // namespace

// ---- DriveList ----

DriveList::DriveList(std::string name, Rect rect, int tabIndex, std::vector<std::string> drives,
                     std::string drive)
    : Control(std::move(name), rect, tabIndex),
      drives_(std::move(drives)),
      labels_(driveLabels(drives_, rect.width - 2)),
      drive_(std::move(drive)) {}

// A drive outside the list gets a label made for it alone, not compared with the others. The width
// matches the constructor's: the columns between the drop-down's side borders.
std::string DriveList::labelOf(const std::string& drive) const {
    const auto it = std::find(drives_.begin(), drives_.end(), drive);
    if (it == drives_.end()) return driveLabels({drive}, rect.width - 2).front();
    return labels_[static_cast<std::size_t>(it - drives_.begin())];
}

// An unknown drive gives 0, so the drop-down then opens on its first row.
int DriveList::indexOf(const std::string& drive) const {
    const auto it = std::find(drives_.begin(), drives_.end(), drive);
    return it == drives_.end() ? 0 : static_cast<int>(it - drives_.begin());
}

void DriveList::setDrive(const std::string& drive) {
    if (drive == drive_) return;
    drive_ = drive;
    raise(onChange);
}

// Folds the list before the drive changes, so a Change handler already sees dropped() as false.
// The range check also covers an empty list, where End sets the highlight to -1.
void DriveList::choose(int index) {
    dropped_ = false;
    if (index >= 0 && index < static_cast<int>(drives_.size()))
        setDrive(drives_[static_cast<std::size_t>(index)]);
}

void DriveList::draw(Painter& p, Rect at, bool focused) const {
    const Attr a = focused ? kSelected : kNormal;
    // The last column is left out, as it holds the arrow.
    p.fill(Rect{at.row, at.col, 1, at.width - 1}, U' ', a);
    p.text(at.row, at.col, labelOf(drive_), a, at.width - 1, Encoding::Utf8);
    p.put(at.row, at.col + at.width - 1, cp437Glyph(glyph::kArrowDown), kNormal);
    if (focused) p.cursor(at.row, at.col);
}

Rect DriveList::overlayRect(Rect at) const {
    // Shows at most eight drives; the two extra rows are the borders.
    const int rows = std::min<int>(static_cast<int>(drives_.size()), 8);
    return Rect{at.row + 1, at.col, rows + 2, at.width};
}

void DriveList::drawOverlay(Painter& p, Rect at) const {
    const Rect box = overlayRect(at);
    p.fill(box, U' ', kNormal);
    p.box(box, kNormal);
    const int rows = box.height - 2;
    // The scroll position is worked out from the highlight, not stored. With 12 drives, 8 rows and
    // the highlight at 9, top is 9 - 8 + 1 = 2, so drives 2 to 9 show. mouse() repeats this
    // formula and must stay in step with it, or a click would pick another row than the one drawn.
    const int top =
        std::clamp(highlight_ - rows + 1, 0, std::max(0, static_cast<int>(drives_.size()) - rows));
    for (int i = 0; i < rows; ++i) {
        const int d = top + i;
        const Attr a = d == highlight_ ? kSelected : kNormal;
        p.fill(Rect{box.row + 1 + i, box.col + 1, 1, box.width - 2}, U' ', a);
        p.text(box.row + 1 + i, box.col + 1, labels_[static_cast<std::size_t>(d)], a, box.width - 2,
               Encoding::Utf8);
    }
}

bool DriveList::key(const Event& e) {
    const int last = static_cast<int>(drives_.size()) - 1;
    if (!dropped_) {
        if (e.key == Key::Down || e.key == Key::Up || e.key == Key::F4 || e.key == Key::Enter ||
            (e.key == Key::Char && e.ch == U' ' && !e.alt)) {
            // Opens on the current drive. Moving the highlight afterwards changes nothing until
            // choose() is called.
            dropped_ = true;
            highlight_ = indexOf(drive_);
            return true;
        }
        return false;
    }
    switch (e.key) {
        case Key::Up:
            highlight_ = std::max(0, highlight_ - 1);
            return true;
        case Key::Down:
            highlight_ = std::min(last, highlight_ + 1);
            return true;
        case Key::Home:
            highlight_ = 0;
            return true;
        case Key::End:
            highlight_ = last;
            return true;
        case Key::Enter:
        case Key::F4:
            choose(highlight_);
            return true;
        case Key::Escape:
        case Key::Tab:
        case Key::BackTab:
            dropped_ = false;
            // Escape is used up by folding the list. Tab and BackTab fold it too but are reported
            // as unused, so the caller can still act on them.
            return e.key == Key::Escape;
        default:
            return true;  // the dropped list keeps every other key
    }
}

void DriveList::mouse(const Event& e, int row, int /*col*/) {
    if (e.mouse != MouseAction::Press && e.mouse != MouseAction::DoubleClick) return;
    if (!dropped_) {
        dropped_ = true;
        highlight_ = indexOf(drive_);
        return;
    }
    // A press on the control's own row folds the list and keeps the drive.
    if (row <= 0) {
        dropped_ = false;
        return;
    }
    // Only the height matters here, so the position passed in is arbitrary.
    const int rows = overlayRect(Rect{0, 0, 1, rect.width}).height - 2;
    const int top =
        std::clamp(highlight_ - rows + 1, 0, std::max(0, static_cast<int>(drives_.size()) - rows));
    const int item = top + row - 2;  // row 1 is the drop-down's top border
    // Presses on the borders choose nothing and leave the list open.
    if (row >= 2 && row < 2 + rows) choose(item);
}

void DriveList::focusChanged(bool focused) {
    if (!focused) dropped_ = false;
}

// ---- DirList ----

DirList::DirList(std::string name, Rect rect, int tabIndex, os::ListingCache& listings,
                 std::vector<std::string> drives, const std::string& workingDirectory)
    : ListBox(std::move(name), rect, tabIndex), listings_(listings), drives_(std::move(drives)) {
    // Until a drive has been visited, its remembered directory is its own mount point.
    for (const std::string& d : drives_) driveDirectory_[d] = d;
    path_ = normalDirectory(workingDirectory);
    show(path_, {});
    driveDirectory_[os::driveOf(path_, drives_)] = path_;
}

// Fills entries_ with full paths and the display with indented names, row for row, so that list(i)
// is the path behind row i. For "/home/b" the rows are "/", "home" indented by 1, "b" by 2, and
// the subdirectories by 3.
void DirList::show(const std::string& dir, const std::vector<std::string>& subdirs) {
    std::vector<std::string> display;
    entries_.clear();
    int depth = 0;
    for (const std::string& d : os::pathChain(dir)) {
        entries_.push_back(d);
        display.push_back(std::string(static_cast<std::size_t>(depth), ' ') + lastComponent(d));
        ++depth;
    }
    // The last link of the chain is the directory itself, and it gets the highlight.
    const int current = static_cast<int>(entries_.size()) - 1;
    for (const std::string& s : subdirs) {
        entries_.push_back(os::joinPath(dir, s));
        display.push_back(std::string(static_cast<std::size_t>(depth), ' ') + s);
    }
    setItems(std::move(display), current);
}

void DirList::setPath(const std::string& requested) {
    // The copy matters: changeToDrive passes a reference into driveDirectory_, which is written to
    // below.
    const std::string dir = normalDirectory(requested);
    show(dir, listings_.of(dir).subdirectories);  // may throw, before anything changes
    // Compared before path_ is overwritten. Change comes last, so its handler sees the new path
    // and rows; setting the same path again refreshes the rows without an event.
    const bool changed = dir != path_;
    path_ = dir;
    driveDirectory_[os::driveOf(dir, drives_)] = dir;
    if (changed) raise(onChange);
}

void DirList::changeToDrive(const std::string& drive) {
    const auto it = driveDirectory_.find(drive);
    // A drive with no remembered directory is taken as a path itself.
    setPath(it == driveDirectory_.end() ? drive : it->second);
}

bool DirList::key(const Event& e) {
    if (e.key == Key::Enter) {
        // Enter stops here and ListBox never sees it, so what it does is up to the program's
        // KeyPress handler.
        raiseKeyPress(13);
        return true;
    }
    // Only ASCII characters raise KeyPress. The code a handler returns is not used: ListBox gets
    // the event as it was typed.
    if (e.key == Key::Char && !e.alt && e.ch < 0x80) raiseKeyPress(static_cast<int>(e.ch));
    return ListBox::key(e);
}

void DirList::activated() {
    // A copy, because setPath rebuilds entries_ while the target is still in use.
    const std::string target = list(listIndex());
    // Refers to the local target, so a guard has to run it before returning and must not keep it
    // for later.
    const auto change = [this, &target] { setPath(target); };
    if (guard)
        guard(change);
    else
        change();
}

// ---- FileList ----

FileList::FileList(std::string name, Rect rect, int tabIndex, os::ListingCache& listings,
                   std::string pattern)
    : ListBox(std::move(name), rect, tabIndex), listings_(listings), pattern_(std::move(pattern)) {}

// Raises no event, so the program can call it from the directory list's Change handler.
void FileList::setPath(const std::string& path) {
    path_ = normalDirectory(path);
    refill();
}

void FileList::setPattern(const std::string& pattern) {
    pattern_ = pattern;
    refill();
}

// Lists the directory again with the current pattern. Without a path yet the list stays empty, so
// setPattern may come before the first setPath.
void FileList::refill() {
    std::vector<std::string> names;
    try {
        if (!path_.empty())
            names = os::matching(listings_.of(path_).files, os::PatternList(pattern_));
    } catch (const os::Error&) {
        // The directory list has already answered for a directory that cannot be read (or
        // vanished since): its file list is simply empty.
    }
    // Starts with no highlight, so fileName() is empty after each change of path or pattern until
    // a file is picked.
    setItems(std::move(names), -1);
}

std::string FileList::fileName() const {
    const int i = listIndex();
    return i < 0 ? std::string() : items()[static_cast<std::size_t>(i)];
}

}  // namespace tui
