#pragma once

#include <QWidget>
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
#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

class ListViewWidget;
class PropertyBag;
class RunTimeErrorReport;
class ListingWait;
class Tessaview;

// The site of one control on a form: the control's surface, a widget measuring in pixels, and the
// container services the control asks for. The surface's size is ScaleWidth x ScaleHeight, and
// every sizing of it, the first included, calls UserControl_Resize. The site is the run time's
// (UserMode true) unless it is told it sits in a form designer.
class TESSAVIEW_QT_EXPORT ControlSite : public QWidget, public Container {
  Q_OBJECT

 public:
  // Receives a raised event's argument references, in declaration order.
  using EventHandler = std::function<void(std::span<const ArgumentRef>)>;

  ControlSite(RunTimeErrorReport& errors, std::shared_ptr<Font> ambientFont,
              QWidget* parent = nullptr);
  ~ControlSite() override;

  // Creates a Tessaview on this surface with the list view widget that draws it. With a saved
  // property set the control reads it (UserControl_ReadProperties); without one it is new
  // (UserControl_InitProperties). An error of either reaches the caller; the control stays.
  void createTessaview(PropertyBag* savedSet);
  Tessaview& control() const;
  // Whether the control took all of its starting state: false after a failed read, which left
  // the entries after the failing one unread (a designer saving it must not drop them).
  bool propertiesComplete() const { return propertiesComplete_; }
  ListViewWidget& listViewWidget() const;

  // Handlers of the control's events, run in the order connected. A name is looked up, ignoring
  // case, in the control's event table (438 when unknown).
  void connectEvent(int32_t eventId, EventHandler handler);
  void connectEvent(std::u16string_view eventName, EventHandler handler);

  // Every change notice received, in order.
  const std::vector<std::u16string>& propertyChanges() const { return propertyChanges_; }

  // False puts the site in a form designer; set before the control is created, since the control
  // may ask while it reads its saved set.
  void setUserMode(bool userMode) { userMode_ = userMode; }

  // --- Container
  bool AmbientUserMode() const override { return userMode_; }
  // A copy of the form's font of the caller's own.
  std::shared_ptr<Font> AmbientFont() const override { return ambientFont_->clone(); }
  void PropertyChanged(std::u16string_view name) override;
  void RaiseEvent(int32_t eventId, std::span<const ArgumentRef> arguments) override;
  float ScaleWidth() const override { return static_cast<float>(width()); }
  float ScaleHeight() const override { return static_cast<float>(height()); }
  // The folder of the running program, found when first asked for.
  std::u16string AppPath() const override;

 signals:
  // After a change notice has been recorded: the saved state of the control is out of date.
  void changeNotified(const QString& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  RunTimeErrorReport& errors_;
  std::shared_ptr<Font> ambientFont_;
  mutable std::optional<std::u16string> appPath_;
  std::unique_ptr<Tessaview> control_;
  // Runs the control's listings on a thread of their own while the window is served.
  std::unique_ptr<ListingWait> listingWait_;
  ListViewWidget* listViewWidget_ = nullptr;
  std::vector<std::pair<int32_t, EventHandler>> handlers_;
  std::vector<std::u16string> propertyChanges_;
  bool userMode_ = true;
  bool propertiesComplete_ = false;
};

}  // namespace tessaview
