/*
 * Builds a window and its controls from a loaded form and sends the errors of that work, and of
 * the form's handlers, to one error report. The constructor places the window, then creates the
 * controls one by one, each under its own guard, so a failure ends that control's setup and not
 * the loop. Created controls are listed in controls_, which the lookups by name search through
 * findControl(). start() then runs the load handler and shows the window.
 */
#include "tessaview/forms/form_host.hpp"

#include <QApplication>
#include <limits>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/accessibility.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

using saved_set::kTwipsPerInch;
using saved_set::roundedQuotient;

std::string controlText(std::u16string_view name) {
  return "control \"" + toDisplayUtf8(name) + "\"";
}

template <typename Integer>
bool fits(int64_t value) {
  return value >= std::numeric_limits<Integer>::min() &&
         value <= std::numeric_limits<Integer>::max();
}

[[noreturn]] void overflow(const std::string& what) { throw RuntimeError(error::Overflow, what); }

// Multiplied in 64 bits, since a large length times the resolution would overflow 32. At 96 dots
// per inch 150 twips give 10 pixels.
int64_t pixelsOf(int32_t twips, int dotsPerInch) {
  return roundedQuotient(int64_t{twips} * dotsPerInch, kTwipsPerInch);
}

}  // namespace

FormHost::FormHost(const FormFile& form, RunTimeErrorReport& errors, QWidget* parent, Mode mode)
    : QWidget(parent), errors_(errors), mode_(mode), font_(fontFromQFont(QApplication::font())) {
  // Set before anything that can raise, so that messages from the rest of the constructor already
  // have this window as their parent.
  errors_.setDialogParent(this);
  setWindowTitle(QString::fromStdU16String(form.caption()));
  // A frame named by its caption for assistive technologies.
  setAccessibleRole(*this, QAccessible::Window);
  setAccessibleName(windowTitle());
  const int dpi = logicalDpiX();
  // A client area that no window can take leaves the window where and as large as it was.
  errors_.guard([&] { setGeometry(pixelsFromTwips(form.clientArea(), dpi, "form client area")); });
  for (const FormControl& control : form.controls()) {
    errors_.guard([&] { createControl(control, dpi); });
  }
}

FormHost::~FormHost() {
  // The controls go before the window that the error report shows its messages over.
  errors_.setDialogParent(nullptr);
}

// Up to kTwipsPerInch dots per inch the result is no larger than the twips, so the check can fail
// only at higher resolutions.
int FormHost::pixelsFromTwips(int32_t twips, int dotsPerInch) {
  const int64_t pixels = pixelsOf(twips, dotsPerInch);
  if (!fits<int>(pixels)) {
    overflow(std::to_string(twips) + " twips at " + std::to_string(dotsPerInch) +
             " dots per inch are beyond the pixels of a screen");
  }
  return static_cast<int>(pixels);
}

QRect FormHost::pixelsFromTwips(const TwipsRect& twips, int dotsPerInch, const std::string& where) {
  const auto coordinate = [&](int32_t length, const char* field) {
    const int64_t pixels = pixelsOf(length, dotsPerInch);
    if (!fits<int>(pixels)) {
      overflow(where + ": \"" + field + "\" " + std::to_string(length) +
               " twips is beyond the pixels of a screen");
    }
    return pixels;
  };
  const auto size = [&](int32_t length, const char* field) {
    const int64_t pixels = coordinate(length, field);
    // The int check in coordinate() is not enough: at 96 dots per inch 300000000 twips are
    // 20000000 pixels, which fit an int but exceed this limit.
    if (pixels > QWIDGETSIZE_MAX) {
      overflow(where + ": \"" + field + "\" " + std::to_string(length) +
               " twips is larger than a widget can be");
    }
    return pixels;
  };
  const int64_t left = coordinate(twips.left, "left");
  const int64_t top = coordinate(twips.top, "top");
  const int64_t width = size(twips.width, "width");
  const int64_t height = size(twips.height, "height");
  // A rectangle keeps its far edges as ints too.
  if (!fits<int>(left + width) || !fits<int>(top + height)) {
    // The sums are taken in 64 bits and so cannot overflow themselves. Left 2147483000 with width
    // 1000 ends here, though each fits alone.
    overflow(where + ": the far edge is beyond the pixels of a screen");
  }
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
               static_cast<int>(height));
}

// Not an exact inverse of pixelsFromTwips(): at 96 dots per inch 157 twips become 10 pixels, and
// those come back as 150 twips. dotsPerInch is the divisor here and must not be 0.
int32_t FormHost::twipsFromPixels(int pixels, int dotsPerInch) {
  const int64_t twips = roundedQuotient(int64_t{pixels} * kTwipsPerInch, dotsPerInch);
  if (!fits<int32_t>(twips)) {
    overflow(std::to_string(pixels) + " pixels at " + std::to_string(dotsPerInch) +
             " dots per inch are beyond the twips of a form");
  }
  return static_cast<int32_t>(twips);
}

void FormHost::createControl(const FormControl& control, int dotsPerInch) {
  const bool tessaview = equalsIgnoringCase(control.className, kTessaviewClass);
  if (!tessaview && !equalsIgnoringCase(control.className, kDirectoryListBoxClass)) {
    throw RuntimeError(error::InvalidPropertyValue, controlText(control.name) + ": class \"" +
                                                        toDisplayUtf8(control.className) +
                                                        "\" cannot be created");
  }
  // Placed whole or not at all: a place or size that cannot be given raises before anything of
  // the control is made.
  const QRect geometry =
      pixelsFromTwips(saved_set::placementOf(control), dotsPerInch, controlText(control.name));
  ControlSite* site = nullptr;
  QWidget* widget = nullptr;
  if (tessaview) {
    site = new ControlSite(errors_, font_, this);
    // Set before createTessaview() below, so the control is created with the form's mode already
    // in place.
    site->setUserMode(mode_ == Mode::Run);
    widget = site;
  } else {
    widget = new DirectoryListBox(this, &errors_);
  }
  // Listed before its saved set is read: when createTessaview() raises, the control stays on the
  // form, placed and found by name. One refused for its class or geometry never gets this far and
  // is not listed.
  controls_.push_back({control.name, widget});
  // Assistive technologies know each control by its name on the form.
  widget->setAccessibleName(QString::fromStdU16String(control.name));
  widget->setGeometry(geometry);
  if (site != nullptr) {
    // Read from a copy: the form file stays as it was loaded.
    PropertyBag savedSet = control.properties;
    try {
      site->createTessaview(&savedSet);
    } catch (const RuntimeError& failure) {
      // As the form reader names a bad entry: control "Tessaview1", entry "Enabled": ...
      throw failure.at(controlText(control.name), ", ");
    }
  }
}

// If two controls have names that differ only in case, or not at all, the one created first is
// found.
QWidget* FormHost::findControl(std::u16string_view name) const {
  for (const PlacedControl& control : controls_) {
    if (equalsIgnoringCase(control.name, name)) return control.widget;
  }
  return nullptr;
}

std::vector<std::u16string> FormHost::controlNames() const {
  std::vector<std::u16string> names;
  names.reserve(controls_.size());
  for (const PlacedControl& control : controls_) names.push_back(control.name);
  return names;
}

// qobject_cast gives null for a null widget as well as for another class, so an unknown name and a
// control of the wrong kind raise the same error.
ControlSite& FormHost::controlSite(std::u16string_view name) const {
  auto* site = qobject_cast<ControlSite*>(findControl(name));
  if (site == nullptr) throw RuntimeError(error::ObjectDoesNotSupportMember, controlText(name));
  return *site;
}

Dispatch& FormHost::control(std::u16string_view name) const { return controlSite(name).control(); }

DirectoryListBox& FormHost::directoryListBox(std::u16string_view name) const {
  auto* box = qobject_cast<DirectoryListBox*>(findControl(name));
  if (box == nullptr) throw RuntimeError(error::ObjectDoesNotSupportMember, controlText(name));
  return *box;
}

// The returned function owns the handler but refers to the report itself, not to the form. It may
// be called after the form is gone, as far as the handler allows, but not after the report is.
std::function<void()> FormHost::guarded(std::function<void()> handler) const {
  return [&errors = errors_, handler = std::move(handler)] { errors.guard(handler); };
}

// The guard keeps an error in Form_Load from leaving start(), so the window is shown even when
// loading fails halfway.
void FormHost::start(const std::function<void()>& Form_Load) {
  errors_.guard(Form_Load);
  show();
}

}  // namespace tessaview
