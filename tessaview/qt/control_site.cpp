/*
 * Joins one control to a Qt widget: resizes go in to the control, while its change notices and
 * events come out as a signal and as calls to connected handlers. createTessaview builds the
 * control and its list widget and wires them together before any property is read. It has to run
 * before control(), listViewWidget() or a connection by event name, which assert that it has.
 */
#include "tessaview/qt/control_site.hpp"

#include <QResizeEvent>
#include <cassert>
#include <cerrno>

#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/program_folder.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/accessibility.hpp"
#include "tessaview/qt/internal/listing_wait.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
ControlSite::ControlSite(RunTimeErrorReport& errors, std::shared_ptr<Font> ambientFont,
                         QWidget* parent)
    : QWidget(parent), errors_(errors), ambientFont_(std::move(ambientFont)) {
  // AmbientFont() clones through this pointer without testing it for null.
  assert(ambientFont_ && "the ambient font is always a font object");
  // A panel for assistive technologies; a form names it after its control.
  setAccessibleRole(*this, QAccessible::Grouping);
  setAccessibleName(tr("File list"));
}

std::u16string ControlSite::AppPath() const {
  if (!appPath_) appPath_ = folderOfRunningProgram();
  return *appPath_;
}

ControlSite::~ControlSite() {
  // The widget observes the control's list view, so it goes first.
  delete listViewWidget_;
}

void ControlSite::createTessaview(PropertyBag* savedSet) {
  assert(!control_ && "one control per site");
  control_ = std::make_unique<Tessaview>(*this);
  listViewWidget_ = new ListViewWidget(control_->listView(), errors_, this);
  // The path is asked for at each call rather than copied, so the model follows the control's
  // current folder.
  listViewWidget_->itemModel().setFolderSource(
      [control = control_.get()] { return control->Path(); });
  control_->setListingProgressHook([widget = listViewWidget_](const ListingProgress& progress) {
    widget->showListingProgress(progress);
  });
  listingWait_ = std::make_unique<ListingWait>(
      [widget = listViewWidget_](bool serving) { widget->setServingListing(serving); });
  control_->setListingRunner(listingWait_.get());
  listViewWidget_->setCommands(
      {.refresh = [this] { control_->Refresh(); },
       .folder = [this] { return control_->Path(); },
       .updateNames = [this](std::span<const std::string> names) { control_->updateNames(names); },
       .refreshInPlace = [this] { control_->refreshInPlace(); },
       .folderGone = [this] { control_->folderGone(); }});
  if (savedSet != nullptr) {
    control_->UserControl_ReadProperties(*savedSet);
  } else {
    control_->UserControl_InitProperties();
  }
  // Reached only if neither call above threw; after an exception the flag stays false although the
  // control and its widget remain.
  propertiesComplete_ = true;
}

Tessaview& ControlSite::control() const {
  assert(control_ && "createTessaview first");
  return *control_;
}

ListViewWidget& ControlSite::listViewWidget() const {
  assert(listViewWidget_ && "createTessaview first");
  return *listViewWidget_;
}

void ControlSite::connectEvent(int32_t eventId, EventHandler handler) {
  handlers_.emplace_back(eventId, std::move(handler));
}

// Needs the control for its event table; the overload taking an id does not, so it can connect
// handlers before createTessaview.
void ControlSite::connectEvent(std::u16string_view eventName, EventHandler handler) {
  connectEvent(control().typeInfo().eventId(eventName), std::move(handler));
}

void ControlSite::PropertyChanged(std::u16string_view name) {
  propertyChanges_.emplace_back(name);
  // The name is converted to a QString before any slot runs, so a slot that causes another notice
  // cannot disturb it.
  emit changeNotified(QString::fromStdU16String(propertyChanges_.back()));
}

void ControlSite::RaiseEvent(int32_t eventId, std::span<const ArgumentRef> arguments) {
  // Handlers connected while one runs take part from the next event on.
  const std::size_t connected = handlers_.size();
  for (std::size_t i = 0; i < connected; ++i) {
    if (handlers_[i].first != eventId) continue;
    // A copy, because a handler that connects another may make the vector reallocate and move the
    // stored function while it runs; indexing survives that too.
    const EventHandler handler = handlers_[i].second;
    handler(arguments);
  }
}

void ControlSite::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resizes before createTessaview have no control to tell. The guard takes the control's errors,
  // as exceptions must not pass through Qt's event dispatch.
  if (control_) errors_.guard([this] { control_->UserControl_Resize(); });
}

}  // namespace tessaview
