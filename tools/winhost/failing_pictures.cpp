// Failed picture loads on the real control, by files taken out of a private copy of the file area.
#include "tools/winhost/failing_pictures.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <variant>

namespace ovrelt::winhost {
namespace {

namespace fs = std::filesystem;

constexpr char kTakenSuffix[] = ".taken-by-winhost";
constexpr char kPictureExtension[] = ".gif";

// Lower-cased, normalised and with forward slashes, so that two spellings of one file compare
// equal: "Pics\A.GIF" and "pics/./a.gif" both give "pics/a.gif". For comparing only; renames use
// the path as it came.
std::string Key(const fs::path& p) {
  std::string s = p.lexically_normal().generic_string();
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsPicture(const fs::path& p) { return Key(p.extension()) == kPictureExtension; }

}  // namespace

bool FailingPictures::Needed(const simtool::Scenario& scenario) {
  return std::any_of(scenario.events.begin(), scenario.events.end(), [](const simtool::ScenarioEvent& e) {
    const auto* fail = std::get_if<simtool::FailAction>(&e.action);
    return fail && fail->failure.op == "LoadPicture";
  });
}

bool FailingPictures::UseCopy(const fs::path& area, const fs::path& copy, std::string* error) {
  std::error_code ec;
  fs::remove_all(copy, ec);
  fs::create_directories(copy, ec);
  // File by file, through linked folders: the copy holds files of its own, whatever the area links to.
  for (auto it = fs::recursive_directory_iterator(area, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path target = copy / fs::relative(it->path(), area, ec);
    if (ec) break;
    if (it->is_directory(ec))
      fs::create_directories(target, ec);
    else
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
    if (ec) break;
  }
  if (ec) {
    *error = "cannot copy the file area to " + copy.string() + ": " + ec.message();
    return false;
  }
  // Set only after a complete copy: while it is empty, Fail does nothing, so no file outside a
  // copy is renamed.
  area_ = copy;
  return true;
}

// The suffix goes after the whole name, "a.gif" becoming "a.gif.taken-by-winhost" in the same
// folder, so IsPicture no longer matches it and Apply's walk passes it by.
fs::path FailingPictures::Hidden(const fs::path& file) const {
  return fs::path(file.native() + fs::path(kTakenSuffix).native());
}

void FailingPictures::Fail(const std::string& name, int count) {
  if (count <= 0 || area_.empty()) return;
  pending_.push_back({name, count});
  Apply();
}

void FailingPictures::Loaded(const std::string& name) {
  // The oldest matching entry pays for the load, and an empty name matches every picture. With
  // ("", 1) queued before ("a.gif", 1), loading a.gif uses up the first entry and a.gif stays out
  // for the second.
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& p) { return p.name.empty() || p.name == name; });
  if (it == pending_.end()) return;
  if (--it->count <= 0) pending_.erase(it);
  Apply();
}

// Out of the copy exactly the files that a pending failure names.
void FailingPictures::Apply() {
  std::error_code ec;
  std::set<std::string> wanted;
  // Starts with the files already out, since the walk below cannot find them under their own
  // names.
  std::vector<fs::path> candidates = hidden_;
  const bool any = std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return p.name.empty(); });
  if (any)
    for (auto it = fs::recursive_directory_iterator(area_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec) && IsPicture(it->path())) candidates.push_back(it->path());
  for (const auto& p : pending_)
    if (!p.name.empty()) candidates.push_back(area_ / p.name);
  for (const auto& c : candidates)
    if ((any && IsPicture(c)) || std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
          return !p.name.empty() && Key(area_ / p.name) == Key(c);
        }))
      wanted.insert(Key(c));

  std::vector<fs::path> still;
  // Files no longer wanted go back first; those still wanted stay out without being touched.
  for (const auto& file : hidden_) {
    if (wanted.count(Key(file))) {
      still.push_back(file);
      continue;
    }
    fs::rename(Hidden(file), file, ec);
  }
  hidden_ = still;
  for (const auto& c : candidates) {
    // A picture can be a candidate twice, from the walk and by its name; once the first is
    // renamed, hidden_ stops the second.
    const bool done = std::any_of(hidden_.begin(), hidden_.end(), [&](const fs::path& h) { return Key(h) == Key(c); });
    if (done || !wanted.count(Key(c)) || !fs::is_regular_file(c, ec)) continue;
    fs::rename(c, Hidden(c), ec);
    // Recorded only when the rename worked, so that a later restore looks for a file that was
    // really moved.
    if (!ec) hidden_.push_back(c);
  }
}

void FailingPictures::Discard() {
  if (area_.empty()) return;
  std::error_code ec;
  fs::remove_all(area_, ec);
  // An empty area_ also keeps the destructor from renaming in the deleted folder.
  area_.clear();
  pending_.clear();
  hidden_.clear();
}

FailingPictures::~FailingPictures() {
  // With nothing pending, Apply wants no file out and puts back all in hidden_.
  pending_.clear();
  if (!area_.empty()) Apply();
}

}  // namespace ovrelt::winhost
