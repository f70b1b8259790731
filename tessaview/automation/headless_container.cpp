/*
 * Hosts a control without a window: site() takes the control, and createNew() or load() then
 * starts it through start(). The control's notices collect in one list, and start() marks how long
 * that list was when the start ended. save() into a form takes the names after that mark as
 * changed since the read and hands them, with the control's fresh output, to saved_set::merged.
 * The sited control is held by plain pointer, so it must outlive the container's calls into it.
 */
#include "tessaview/automation/headless_container.hpp"

#include <algorithm>
#include <cassert>
#include <string>

#include "tessaview/automation/automation.hpp"
#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/saved_set.hpp"
#include "tessaview/base/program_folder.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

// Where the form's extents place a control, or its bounds where the extents cannot be read
// (the extents saved then agree with those bounds).
TwipsRect placementOrBounds(const FormControl& placed) {
  try {
    return saved_set::placementOf(placed);
  } catch (const RuntimeError&) {
    // Only a RuntimeError falls back to the bounds; any other exception passes through.
    return placed.bounds;
  }
}

}  // namespace

HeadlessContainer::HeadlessContainer() : ambientFont_(std::make_shared<Font>()) {}

std::u16string HeadlessContainer::AppPath() const {
  // The folder is kept after the first success; if the look-up throws, appPath_ stays empty and
  // the next call tries again.
  if (!appPath_) appPath_ = folderOfRunningProgram();
  return *appPath_;
}

void HeadlessContainer::PropertyChanged(std::u16string_view name) {
  if (rejectionError_ != 0) throw RuntimeError(rejectionError_, toDisplayUtf8(name));
  propertyChanges_.emplace_back(name);
}

void HeadlessContainer::RaiseEvent(int32_t eventId, std::span<const ArgumentRef> arguments) {
  // A handler may connect further handlers while it runs: those take part from the next event on,
  // and each handler runs from a copy so that the list may grow under it.
  const std::size_t connected = handlers_.size();
  for (std::size_t i = 0; i < connected; ++i) {
    if (handlers_[i].first != eventId) continue;
    const EventHandler handler = handlers_[i].second;
    handler(arguments);
  }
}

void HeadlessContainer::setAmbientFont(std::shared_ptr<Font> font) {
  // AmbientFont() clones through this pointer without testing it.
  assert(font && "the ambient font is always a font object");
  ambientFont_ = std::move(font);
}

void HeadlessContainer::setScaleSize(float width, float height) {
  scaleWidth_ = width;
  scaleHeight_ = height;
}

void HeadlessContainer::rejectNotices(int errorNumber) {
  // Zero is the value by which PropertyChanged knows that notices are accepted.
  assert(errorNumber != 0 && "a rejection needs an error number");
  rejectionError_ = errorNumber;
}

void HeadlessContainer::connect(int32_t eventId, EventHandler handler) {
  handlers_.emplace_back(eventId, std::move(handler));
}

void HeadlessContainer::connect(std::u16string_view eventName, EventHandler handler) {
  if (eventTable_ == nullptr) {
    throw RuntimeError(error::ObjectDoesNotSupportMember, toDisplayUtf8(eventName));
  }
  // The name becomes an id here, so setting another table later leaves this handler's id as it is.
  connect(eventTable_->eventId(eventName), std::move(handler));
}

void HeadlessContainer::site(UserControl& control) {
  control_ = &control;
  // A control that is no Dispatch leaves eventTable_ alone, so a table set earlier stays in use.
  if (const auto* dispatch = dynamic_cast<const Dispatch*>(&control)) {
    eventTable_ = &dispatch->typeInfo();
  }
}

UserControl& HeadlessContainer::control() {
  assert(control_ != nullptr && "site a control before calling into it");
  return *control_;
}

void HeadlessContainer::createNew() {
  start([this] { control().UserControl_InitProperties(); });
}

void HeadlessContainer::load(PropertyBag& bag) {
  start([this, &bag] { control().UserControl_ReadProperties(bag); });
}

void HeadlessContainer::start(const std::function<void()>& begin) {
  startedWhole_ = false;
  try {
    begin();
  } catch (...) {
    // Notices sent before the failure still count as part of the start, and startedWhole_ stays
    // false for a later save.
    noticesAtStart_ = propertyChanges_.size();
    throw;
  }
  noticesAtStart_ = propertyChanges_.size();
  startedWhole_ = true;
}

void HeadlessContainer::save(PropertyBag& bag) { control().UserControl_WriteProperties(bag); }

void HeadlessContainer::save(FormControl& placed) {
  // A control without a member table owns no entry by name: the set keeps every one it read.
  static const TypeInfo kNoMembers(u"", {}, {});
  const auto* dispatch = dynamic_cast<const Dispatch*>(&control());
  const TypeInfo& members = dispatch != nullptr ? dispatch->typeInfo() : kNoMembers;
  const TwipsRect bounds = placementOrBounds(placed);
  PropertyBag written;
  control().UserControl_WriteProperties(written);
  // With five notices, three of them from the start, this gives the last two.
  // clearPropertyChanges() can leave the list shorter than the mark, and min then keeps the offset
  // within it.
  const std::span<const std::u16string> changed =
      std::span(propertyChanges_).subspan(std::min(noticesAtStart_, propertyChanges_.size()));
  // The work is done on a copy, so a throw from merged leaves placed as it was.
  FormControl moved = placed;
  moved.bounds = bounds;
  moved.properties = saved_set::merged(moved, {.written = written,
                                               .members = members,
                                               .readWhole = startedWhole_,
                                               .changedSinceRead = changed});
  placed = std::move(moved);
}

void HeadlessContainer::resize(float width, float height) {
  // The size is set first so that the control's resize code reads the new ScaleWidth and
  // ScaleHeight.
  setScaleSize(width, height);
  control().UserControl_Resize();
}

}  // namespace tessaview
