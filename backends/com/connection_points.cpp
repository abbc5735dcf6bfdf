// Implements IConnectionPointContainer with the one connection point of the empty source interface,
// and the enumerators both hand out.
#include <vector>

#include "backends/com/control_object.h"

namespace ovrelt::com {
namespace {

// A snapshot enumerator of interface pointers (IEnumConnectionPoints) or of CONNECTDATA (IEnumConnections).
template <class Enum, class Item, const IID& kIid>
class Enumerator : public Enum {
 public:
  // Adds one reference per item on top of those the caller holds, so the snapshot stays valid even
  // if a sink is unadvised while it is being walked. The vector is taken by value, so a clone owns
  // its own copy and its own references.
  explicit Enumerator(std::vector<Item> items) : items_(std::move(items)) {
    for (Item& i : items_) AddRefItem(i);
  }
  virtual ~Enumerator() {
    for (Item& i : items_) ReleaseItem(i);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != kIid) return E_NOINTERFACE;
    *out = static_cast<Enum*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  // Copies items from the current position and gives the caller a reference to each. With two
  // items left, Next(3) stores two, sets fetched to 2 and returns S_FALSE. A null `fetched` is
  // accepted only for a count of at most one, as the caller could not otherwise tell how many
  // slots were filled.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && next_ < items_.size()) {
      out[n] = items_[next_++];
      AddRefItem(out[n++]);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    next_ += count;
    // Clamps to the end: with one item, Skip(2) from the start leaves the position at 1 and
    // returns S_FALSE, while Skip(1) ends there too but returns S_OK.
    if (next_ > items_.size()) {
      next_ = items_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Enum** out) override {
    if (!out) return E_POINTER;
    auto* e = new (std::nothrow) Enumerator(items_);
    if (!e) return E_OUTOFMEMORY;
    // The clone continues from the same position, not from the start.
    e->next_ = next_;
    *out = e;
    return S_OK;
  }

 private:
  static void AddRefItem(IConnectionPoint* p) { p->AddRef(); }
  static void ReleaseItem(IConnectionPoint* p) { p->Release(); }
  static void AddRefItem(CONNECTDATA& c) { c.pUnk->AddRef(); }
  static void ReleaseItem(CONNECTDATA& c) { c.pUnk->Release(); }
  // The creator's reference, which passes to the caller through the out pointer; that is why no
  // AddRef follows `new`.
  LONG refs_ = 1;
  std::vector<Item> items_;
  size_t next_ = 0;
};

using PointEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;
using ConnectionEnumerator = Enumerator<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;

}  // namespace

// The enumerator's reference to the point is counted on the whole control, since a part forwards
// AddRef to it, so the control lives at least as long as the enumerator.
HRESULT STDMETHODCALLTYPE ConnectionPointsPart::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  return Guarded([&] {
    *points = new PointEnumerator({&self.sourcePoint});
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE ConnectionPointsPart::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (riid != DIID___Schrittleiste) return CONNECT_E_NOCONNECTION;
  *point = &self.sourcePoint;
  self.AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SourcePointPart::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = DIID___Schrittleiste;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SourcePointPart::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = &self.connectionPoints;
  self.AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SourcePointPart::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  return Guarded([&] {
    // Any sink of the source interface is taken; it will never be called, as there are no events.
    IUnknown* typed = nullptr;
    // IDispatch is tried only when the sink refuses the source interface. Whichever query succeeds
    // leaves its reference in `typed`; the list keeps it until Unadvise or the control's
    // destructor releases it.
    if (FAILED(sink->QueryInterface(DIID___Schrittleiste, reinterpret_cast<void**>(&typed))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&typed))))
      return CONNECT_E_CANNOTCONNECT;
    self.sinks.emplace_back(self.nextCookie, typed);
    *cookie = self.nextCookie++;
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE SourcePointPart::Unadvise(DWORD cookie) {
  for (auto it = self.sinks.begin(); it != self.sinks.end(); ++it) {
    if (it->first == cookie) {
      IUnknown* sink = it->second;
      // The entry goes before the release, because the sink's Release may run foreign code that
      // calls back and changes the list.
      self.sinks.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT STDMETHODCALLTYPE SourcePointPart::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  return Guarded([&] {
    std::vector<CONNECTDATA> items;
    // These pointers are borrowed from the list; the enumerator's constructor takes its own
    // references.
    for (auto& [cookie, sink] : self.sinks) items.push_back(CONNECTDATA{sink, cookie});
    *connections = new ConnectionEnumerator(std::move(items));
    return S_OK;
  });
}

}  // namespace ovrelt::com
