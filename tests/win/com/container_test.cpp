// The control in a container of our own: siting, in-place activation, resizing, drawing, class
// information, connection points and teardown, in the order panel applications call them.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include "tools/hosting/container.h"

namespace {

using ovrelt::wintest::PumpFor;
using ovrelt::wintest::TestContainer;

// {F93C782C-9767-4644-80CF-FDCA5BFD3651}
const IID kSourceIid = {0xf93c782c, 0x9767, 0x4644, {0x80, 0xcf, 0xfd, 0xca, 0x5b, 0xfd, 0x36, 0x51}};
constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";

// Each test gets its own OLE session. The locals of a test body, the container included, are
// destroyed before TearDown runs, so COM is still up while they let go of their interfaces.
class ContainerTest : public ::testing::Test {
 protected:
  // S_FALSE, returned when OLE is already initialised on this thread, also passes, and it needs
  // the matching OleUninitialize just the same.
  void SetUp() override { ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr)); }
  void TearDown() override { OleUninitialize(); }
};

// Returns null when the object refuses the interface; otherwise the caller owns one reference and
// must release it. The iid must belong to I, because the cast hides a mismatch from the compiler.
template <class I>
I* Query(IUnknown* unknown, REFIID iid) {
  I* p = nullptr;
  if (FAILED(unknown->QueryInterface(iid, reinterpret_cast<void**>(&p)))) return nullptr;
  return p;
}

TEST_F(ContainerTest, InPlaceActivationMakesAChildWindowOfTheContainerAtThePositionGiven) {
  TestContainer c(1300, 200);
  // Offset from the origin so that a lost position shows up: 1286 - 10 gives a width of 1276, 124
  // - 20 a height of 104.
  const RECT pos{10, 20, 1286, 124};
  ASSERT_HRESULT_SUCCEEDED(c.Create(kProgId, pos));
  // The control asks the in-place site in this order before it shows its window.
  const int can = c.IndexOf("CanInPlaceActivate"), on = c.IndexOf("OnInPlaceActivate"),
            window = c.IndexOf("GetWindow"), context = c.IndexOf("GetWindowContext");
  // Once the first index is at least 0, the strict chain below forces the other three above it, so
  // they need no check of their own.
  ASSERT_GE(can, 0);
  EXPECT_LT(can, on);
  EXPECT_LT(on, window);
  EXPECT_LT(window, context);

  IOleInPlaceObject* inPlace = Query<IOleInPlaceObject>(c.object(), IID_IOleInPlaceObject);
  ASSERT_NE(inPlace, nullptr);
  HWND child = nullptr;
  ASSERT_HRESULT_SUCCEEDED(inPlace->GetWindow(&child));
  EXPECT_EQ(GetParent(child), c.window());
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(child));
  RECT r{};
  GetWindowRect(child, &r);
  // Treats the RECT as two points and turns screen coordinates into the container's client
  // coordinates, in which the position was given. Without this the result would depend on where
  // the container's window stands on the screen.
  MapWindowPoints(nullptr, c.window(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, pos.left);
  EXPECT_EQ(r.top, pos.top);
  EXPECT_EQ(r.right - r.left, pos.right - pos.left);
  EXPECT_EQ(r.bottom - r.top, pos.bottom - pos.top);

  const RECT moved{0, 0, 800, 60};
  ASSERT_HRESULT_SUCCEEDED(c.Resize(moved));
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, c.window(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 60);
  // The window handle holds no reference, so it can still be tested after Destroy.
  inPlace->Release();

  PumpFor(100);
  c.Destroy();
  EXPECT_TRUE(c.Called("OnInPlaceDeactivate"));
  EXPECT_FALSE(IsWindow(child) && IsWindowVisible(child)) << "the control's window is gone or hidden";
}

TEST_F(ContainerTest, ControlAnswersTheInterfacesRealHostsAskFor) {
  TestContainer c(1300, 200);
  ASSERT_HRESULT_SUCCEEDED(c.Create(kProgId, RECT{0, 0, 1276, 104}));

  IProvideClassInfo2* classInfo = Query<IProvideClassInfo2>(c.object(), IID_IProvideClassInfo2);
  ASSERT_NE(classInfo, nullptr);
  GUID source{};
  ASSERT_HRESULT_SUCCEEDED(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
  EXPECT_TRUE(IsEqualGUID(source, kSourceIid));
  ITypeInfo* coclass = nullptr;
  ASSERT_HRESULT_SUCCEEDED(classInfo->GetClassInfo(&coclass));
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(coclass->GetTypeAttr(&attr));
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  // The attributes belong to the type info that handed them out and go back to it before it is
  // released.
  coclass->ReleaseTypeAttr(attr);
  coclass->Release();
  classInfo->Release();

  IConnectionPointContainer* points = Query<IConnectionPointContainer>(c.object(), IID_IConnectionPointContainer);
  ASSERT_NE(points, nullptr);
  IConnectionPoint* point = nullptr;
  ASSERT_HRESULT_SUCCEEDED(points->FindConnectionPoint(kSourceIid, &point));
  IConnectionPoint* none = nullptr;
  EXPECT_EQ(points->FindConnectionPoint(IID_IPropertyNotifySink, &none), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(none, nullptr);
  DWORD cookie = 0;
  // The container itself is the event sink here. The cookie is the key to this one connection, for
  // the enumeration and for Unadvise.
  ASSERT_HRESULT_SUCCEEDED(point->Advise(static_cast<IDispatch*>(&c), &cookie));
  IEnumConnections* connections = nullptr;
  ASSERT_HRESULT_SUCCEEDED(point->EnumConnections(&connections));
  CONNECTDATA data{};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(1, &data, &fetched), S_OK);
  EXPECT_EQ(data.dwCookie, cookie);
  // Next hands out the sink with a reference that the caller must release.
  if (data.pUnk) data.pUnk->Release();
  connections->Release();
  EXPECT_HRESULT_SUCCEEDED(point->Unadvise(cookie));
  // The same cookie a second time must be unknown, which shows that the first call really removed
  // the connection.
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  IEnumConnectionPoints* all = nullptr;
  ASSERT_HRESULT_SUCCEEDED(points->EnumConnectionPoints(&all));
  IConnectionPoint* first = nullptr;
  ASSERT_EQ(all->Next(1, &first, &fetched), S_OK);
  first->Release();
  EXPECT_EQ(all->Next(1, &first, &fetched), S_FALSE) << "one source only";
  all->Release();
  point->Release();
  points->Release();

  IOleControl* control = Query<IOleControl>(c.object(), IID_IOleControl);
  ASSERT_NE(control, nullptr);
  CONTROLINFO info{};
  // The caller states the structure's size before the call, as COM expects.
  info.cb = sizeof(info);
  EXPECT_HRESULT_SUCCEEDED(control->GetControlInfo(&info));
  // No accelerator keys for the host to route to the control.
  EXPECT_EQ(info.cAccel, 0);
  control->Release();

  DWORD misc = 0;
  ASSERT_HRESULT_SUCCEEDED(c.object()->GetMiscStatus(DVASPECT_CONTENT, &misc));
  // This flag asks a container to set the client site before it loads or initialises the control;
  // the next asks to be activated whenever visible.
  EXPECT_TRUE(misc & OLEMISC_SETCLIENTSITEFIRST);
  EXPECT_TRUE(misc & OLEMISC_ACTIVATEWHENVISIBLE);

  IViewObject2* view = Query<IViewObject2>(c.object(), IID_IViewObject2);
  ASSERT_NE(view, nullptr);
  SIZEL extent{};
  ASSERT_HRESULT_SUCCEEDED(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &extent));
  // Only the proportion is compared, so the unit and the screen's resolution don't matter.
  EXPECT_GT(extent.cx, extent.cy) << "a wide, low panel";
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 50);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECTL bounds{0, 0, 200, 50};
  EXPECT_HRESULT_SUCCEEDED(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0));
  // Any aspect the control doesn't draw must be refused with this status, here the icon.
  EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), DV_E_DVASPECT);
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  view->Release();

  IPersistPropertyBag* bag = Query<IPersistPropertyBag>(c.object(), IID_IPersistPropertyBag);
  ASSERT_NE(bag, nullptr);
  EXPECT_HRESULT_SUCCEEDED(bag->InitNew());
  CLSID clsid{};
  EXPECT_HRESULT_SUCCEEDED(bag->GetClassID(&clsid));
  bag->Release();
  CLSID fromProgId{};
  ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(kProgId, &fromProgId));
  EXPECT_TRUE(IsEqualGUID(clsid, fromProgId));
  c.Destroy();
}

TEST_F(ContainerTest, MembersAfterCloseDoNothingAndFailPolitely) {
  TestContainer c(1300, 200);
  ASSERT_HRESULT_SUCCEEDED(c.Create(kProgId, RECT{0, 0, 1276, 104}));
  // This reference keeps the object alive across Close, so the call below reaches a closed control
  // and not a freed one.
  IDispatch* d = c.dispatch();
  ASSERT_NE(d, nullptr);
  ASSERT_HRESULT_SUCCEEDED(c.object()->Close(OLECLOSE_NOSAVE));
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO info{};
  // Through IDispatch the failure comes in two parts: Invoke returns the general DISP_E_EXCEPTION,
  // and the member's own status is in scode.
  EXPECT_EQ(d->Invoke(0x60030007, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_UNEXPECTED);
  // The strings in EXCEPINFO belong to the caller. Those left unset are null from the initialiser,
  // which SysFreeString accepts.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  d->Release();
  c.Destroy();
}

}  // namespace
