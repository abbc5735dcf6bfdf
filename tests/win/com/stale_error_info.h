#pragma once
// Error information as an earlier call on the thread may leave it behind, for tests that a failure never
// lets a caller read it.
#include <gtest/gtest.h>
#include <oaidl.h>
#include <windows.h>

namespace ovrelt::wintest {

inline void LeaveStaleErrorInfo() {
  ICreateErrorInfo* create = nullptr;
  ASSERT_HRESULT_SUCCEEDED(CreateErrorInfo(&create));
  create->SetDescription(const_cast<LPOLESTR>(L"stale"));
  create->SetSource(const_cast<LPOLESTR>(L"an earlier call"));
  IErrorInfo* info = nullptr;
  ASSERT_HRESULT_SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
  SetErrorInfo(0, info);
  info->Release();
  create->Release();
}

}  // namespace ovrelt::wintest
