// The access-check library's services in their least form: the driver is absent, so
// enforcement calls do nothing; notices go nowhere yet.
#pragma once

#include "shell/services.h"

namespace secdll {

class LeastSecurityServices : public shell::SecurityServices {
 public:
  int CWMONITOR(w16::HWND window) override {
    monitor_ = window;
    return 1;
  }
  void CWSECUREENABLE() override {}
  void CWSECUREDISABLE() override {}
  w16::HWND monitor() const { return monitor_; }

 private:
  w16::HWND monitor_;
};

}  // namespace secdll
