#pragma once

#include <cstdint>
#include <memory>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class ColumnHeader;

// What a ListView raises on the user's actions. Every argument is a reference into the storage of
// the event that the view supplies: a handler that changes KeyAscii or KeyCode changes what the
// view acts on when the event returns.
class TESSAVIEW_PLATFORM_EXPORT ListViewEvents {
 public:
  virtual ~ListViewEvents() = default;
  virtual void ListView1_Click() {}
  virtual void ListView1_DblClick() {}
  virtual void ListView1_KeyDown(int16_t& KeyCode, int16_t& Shift) { (void)KeyCode, (void)Shift; }
  virtual void ListView1_KeyPress(int16_t& KeyAscii) { (void)KeyAscii; }
  virtual void ListView1_KeyUp(int16_t& KeyCode, int16_t& Shift) { (void)KeyCode, (void)Shift; }
  virtual void ListView1_MouseDown(int16_t& Button, int16_t& Shift, float& x, float& y) {
    (void)Button, (void)Shift, (void)x, (void)y;
  }
  virtual void ListView1_MouseMove(int16_t& Button, int16_t& Shift, float& x, float& y) {
    (void)Button, (void)Shift, (void)x, (void)y;
  }
  virtual void ListView1_MouseUp(int16_t& Button, int16_t& Shift, float& x, float& y) {
    (void)Button, (void)Shift, (void)x, (void)y;
  }
  virtual void ListView1_ColumnClick(const std::shared_ptr<ColumnHeader>& ColumnHeader) {
    (void)ColumnHeader;
  }
};

}  // namespace tessaview
