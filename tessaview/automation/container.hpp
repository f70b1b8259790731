#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tessaview/base/font.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class PropertyBag;

// One argument of a raised event: a reference to the storage the event's source supplied.
using ArgumentRef = std::variant<int16_t*, float*>;

// The calls a container makes into the control it hosts.
class TESSAVIEW_PLATFORM_EXPORT UserControl {
 public:
  virtual ~UserControl() = default;
  virtual void UserControl_InitProperties() = 0;
  virtual void UserControl_ReadProperties(PropertyBag& PropBag) = 0;
  virtual void UserControl_WriteProperties(PropertyBag& PropBag) = 0;
  virtual void UserControl_Resize() = 0;
};

// The site a control lives in: what the control asks of its container and of the run time.
// Any of these may raise a RuntimeError into the member that called it.
class TESSAVIEW_PLATFORM_EXPORT Container {
 public:
  virtual ~Container() = default;
  // False while the control sits in a form designer, true while the host program runs.
  virtual bool AmbientUserMode() const = 0;
  // A font object of the caller's own, equal in every attribute to the container's current font:
  // a change made through it reaches neither the container nor any other control.
  virtual std::shared_ptr<Font> AmbientFont() const = 0;
  // Marks the container's saved state of the control as out of date.
  virtual void PropertyChanged(std::u16string_view name) = 0;
  // Runs the host's handler of event eventId, if any, on the very references given.
  virtual void RaiseEvent(int32_t eventId, std::span<const ArgumentRef> arguments) = 0;
  // The inner size of the control's surface, in pixels.
  virtual float ScaleWidth() const = 0;
  virtual float ScaleHeight() const = 0;
  // The folder of the running program.
  virtual std::u16string AppPath() const = 0;
};

}  // namespace tessaview
