#pragma once
// The members of the control's dual interface as a table of calls, each with the arguments a test gives.
#include <windows.h>

#include <functional>
#include <vector>

#include "schrittleiste.h"

namespace ovrelt::wintest {

struct DualArguments {
  VARIANT_BOOL start = VARIANT_FALSE;
  VARIANT_BOOL flag = VARIANT_TRUE;  // HandOkErlaubt and KopfzeileGedrueckt
  short machine = 2;
  LONG colour = 0xC0C0C0;
  BSTR text = nullptr;
};

struct DualMember {
  const char* name;
  std::function<HRESULT()> call;
};

// The calls refer to `d` and `a`, which must outlive the table.
inline std::vector<DualMember> DualMembers(_Schrittleiste* d, DualArguments& a) {
  return {
      {"start", [d, &a] { return d->put_start(&a.start); }},
      {"AktuelleMaschine", [d, &a] { return d->put_AktuelleMaschine(&a.machine); }},
      {"BackColor", [d, &a] { return d->put_BackColor(&a.colour); }},
      {"HandOkErlaubt", [d, &a] { return d->put_HandOkErlaubt(&a.flag); }},
      {"WerteLesen", [d] { return d->WerteLesen(); }},
      {"SchrittTextAnzeigen", [d, &a] { return d->SchrittTextAnzeigen(&a.text); }},
      {"KopfzeileGedrueckt", [d, &a] { return d->put_KopfzeileGedrueckt(&a.flag); }},
  };
}

}  // namespace ovrelt::wintest
