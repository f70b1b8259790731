#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaview/automation/container.hpp"
#include "tessaview/base/font.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class PropertyBag;
class TypeInfo;
struct FormControl;

// A site for a control in a host without a window: the command-line tool and the tests. Its
// ambient settings are plain values the host sets; it keeps every change notice it receives, and
// it delivers raised events to handlers connected by event id or name.
class TESSAVIEW_PLATFORM_EXPORT HeadlessContainer : public Container {
 public:
  // Receives the raised event's argument references, in declaration order.
  using EventHandler = std::function<void(std::span<const ArgumentRef>)>;

  HeadlessContainer();

  // --- What the control asks of its site.
  bool AmbientUserMode() const override { return userMode_; }
  // A copy of the ambient font of the caller's own.
  std::shared_ptr<Font> AmbientFont() const override { return ambientFont_->clone(); }
  // Records the name, or raises the rejection error when notices are being rejected (the notice
  // is then not recorded).
  void PropertyChanged(std::u16string_view name) override;
  // Runs every handler connected to eventId, in the order connected; none connected does nothing.
  void RaiseEvent(int32_t eventId, std::span<const ArgumentRef> arguments) override;
  float ScaleWidth() const override { return scaleWidth_; }
  float ScaleHeight() const override { return scaleHeight_; }
  // The folder of the running program unless the host set another, found when first asked for:
  // a host that sets Path never needs it. Raises the error of folderOfRunningProgram.
  std::u16string AppPath() const override;

  // --- Settings of the host. UserMode is true (run time) until set; the ambient font is a
  // Font object of the default face and size; the scale size is 0 x 0 pixels.
  void setUserMode(bool userMode) { userMode_ = userMode; }
  void setAmbientFont(std::shared_ptr<Font> font);
  void setScaleSize(float width, float height);
  void setAppPath(std::u16string path) { appPath_ = std::move(path); }

  // --- Change notices.
  // Every name received, in order.
  const std::vector<std::u16string>& propertyChanges() const { return propertyChanges_; }
  void clearPropertyChanges() { propertyChanges_.clear(); }
  // From now on PropertyChanged raises RuntimeError(errorNumber) (5 unless told otherwise), as a
  // container that refuses the change would; acceptNotices() ends that.
  void rejectNotices(int errorNumber = error::InvalidProcedureCall);
  void acceptNotices() { rejectionError_ = 0; }

  // --- Events.
  void connect(int32_t eventId, EventHandler handler);
  // The name is looked up, ignoring case, in the event table given by setEventTable or taken
  // from the sited control; an unknown name (or no table) raises 438.
  void connect(std::u16string_view eventName, EventHandler handler);
  // The table lives as long as the container uses it (a class's static table).
  void setEventTable(const TypeInfo& typeInfo) { eventTable_ = &typeInfo; }

  // --- The container's calls into the control it hosts.
  // Sites the control; a control that is also a Dispatch provides the event table for connect.
  void site(UserControl& control);
  // A new instance: property initialisation.
  void createNew();
  // A saved instance: property reading from bag.
  void load(PropertyBag& bag);
  // Saving: property writing into bag.
  void save(PropertyBag& bag);
  // Saving into a form, as every host that saves forms does (saved_set::merged): the control
  // placed where its saved set's extents put it, and the set it was created from merged with
  // what it writes now. Extents that cannot be read leave the control at the form's bounds,
  // and the extents saved agree with those; 6 where they do not fit (placed is then unchanged).
  void save(FormControl& placed);
  // Gives the surface an inner size in pixels, then tells the control.
  void resize(float width, float height);

 private:
  UserControl& control();
  // Runs the control's start (a new instance, or a saved set read), noting how it ended.
  void start(const std::function<void()>& begin);

  bool userMode_ = true;
  std::shared_ptr<Font> ambientFont_;
  float scaleWidth_ = 0.0f;
  float scaleHeight_ = 0.0f;
  mutable std::optional<std::u16string> appPath_;
  std::vector<std::u16string> propertyChanges_;
  int rejectionError_ = 0;
  std::vector<std::pair<int32_t, EventHandler>> handlers_;
  const TypeInfo* eventTable_ = nullptr;
  UserControl* control_ = nullptr;
  // Whether the control took the whole of its starting state (a read that failed left the
  // entries after the failing one unread), and the change notices it had sent by then.
  bool startedWhole_ = false;
  std::size_t noticesAtStart_ = 0;
};

}  // namespace tessaview
