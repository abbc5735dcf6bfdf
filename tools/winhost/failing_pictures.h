#pragma once
// A scenario's `fail` of LoadPicture on the real control, which loads its pictures itself: the picture
// files are taken out of a private copy of the file area while the failure lasts, so the control's own
// loader fails on them as the simulated one is told to.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/scenario/scenario.h"

namespace ovrelt::winhost {

class FailingPictures {
 public:
  // True when the scenario fails a picture load: it is then played on a private copy of its file area.
  static bool Needed(const simtool::Scenario& scenario);
  // Copies `area` into `copy` (replacing what was there); false with a reason.
  bool UseCopy(const std::filesystem::path& area, const std::filesystem::path& copy, std::string* error);

  // The next `count` loads of `name` (a project-relative name; empty: of any picture) fail.
  void Fail(const std::string& name, int count);
  // The control loaded the picture it asked for as `name`: a failure it used up lets the file back.
  void Loaded(const std::string& name);
  // The copy removed once the control is gone: it is the control's input, definitions and login keys
  // included, and no output keeps it. Nothing to do without a copy.
  void Discard();
  // Every file back where it was.
  ~FailingPictures();

 private:
  struct Pending {
    std::string name;
    int count;
  };
  void Apply();
  std::filesystem::path Hidden(const std::filesystem::path& file) const;

  std::filesystem::path area_;
  std::vector<Pending> pending_;
  std::vector<std::filesystem::path> hidden_;  // the files out of the copy, by their own names
};

}  // namespace ovrelt::winhost
