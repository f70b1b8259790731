/*
 * Turns a loaded form description into a live Qt window: the constructor sizes the window, then
 * creates the listed controls as child widgets and records each under its name. Lookups by name
 * search that record, and the typed ones throw when the widget is not of the class asked for.
 * Errors from creating controls, from the load handler and from wrapped handlers all go through
 * the one error report given to the constructor.
 */
#include "tessaview/qt/form_host.hpp"

#include <QApplication>
#include <cmath>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

// At 96 dots per inch a pixel is 1440 / 96 = 15 twips.
constexpr double kTwipsPerInch = 1440.0;

std::string controlText(std::u16string_view name) {
  return "control \"" + toDisplayUtf8(name) + "\"";
}

}  // namespace

FormHost::FormHost(const FormFile& form, RunTimeErrorReport& errors, QWidget* parent, Mode mode)
    : QWidget(parent), errors_(errors), mode_(mode), font_(fontFromQFont(QApplication::font())) {
  errors_.setDialogParent(this);
  setWindowTitle(QString::fromStdU16String(form.caption()));
  const int dpi = logicalDpiX();
  const TwipsRect& client = form.clientArea();
  setGeometry(pixelsFromTwips(client.left, dpi), pixelsFromTwips(client.top, dpi),
              pixelsFromTwips(client.width, dpi), pixelsFromTwips(client.height, dpi));
  for (const FormControl& control : form.controls()) {
    // Each control has a guarded call of its own, so an error thrown for one is dealt with inside
    // its own turn of the loop.
    errors_.guard([&] { createControl(control, dpi); });
  }
}

FormHost::~FormHost() {
  // The controls go before the window that the error report shows its messages over.
  errors_.setDialogParent(nullptr);
}

int FormHost::pixelsFromTwips(int32_t twips, int dotsPerInch) {
  // Rounds to the nearest pixel, halves away from zero: at 96 dots per inch, 100 twips are 6.67
  // pixels and give 7.
  return static_cast<int>(std::lround(twips * dotsPerInch / kTwipsPerInch));
}

void FormHost::createControl(const FormControl& control, int dotsPerInch) {
  ControlSite* site = nullptr;
  QWidget* widget = nullptr;
  if (equalsIgnoringCase(control.className, kTessaviewClass)) {
    site = new ControlSite(errors_, font_, this);
    site->setUserMode(mode_ == Mode::Run);
    widget = site;
  } else if (equalsIgnoringCase(control.className, kDirectoryListBoxClass)) {
    widget = new DirectoryListBox(this, &errors_);
  } else {
    throw RuntimeError(error::InvalidPropertyValue, controlText(control.name) + ": class \"" +
                                                        toDisplayUtf8(control.className) +
                                                        "\" cannot be created");
  }
  // Recorded before createTessaview runs, so a control that throws there can still be found by
  // name; an unknown class has already thrown above and leaves no entry.
  controls_.push_back({control.name, widget});
  widget->setGeometry(pixelsFromTwips(control.bounds.left, dotsPerInch),
                      pixelsFromTwips(control.bounds.top, dotsPerInch),
                      pixelsFromTwips(control.bounds.width, dotsPerInch),
                      pixelsFromTwips(control.bounds.height, dotsPerInch));
  if (site != nullptr) {
    // Read from a copy: the form file stays as it was loaded.
    PropertyBag savedSet = control.properties;
    site->createTessaview(&savedSet);
  }
}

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

ControlSite& FormHost::controlSite(std::u16string_view name) const {
  // A name that is not found gives null, which qobject_cast passes on, so a missing control and
  // one of another class raise the same error.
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

std::function<void()> FormHost::guarded(std::function<void()> handler) const {
  // The closure holds a reference to the report and not to the form, so it may outlive this form
  // but not the report.
  return [&errors = errors_, handler = std::move(handler)] { errors.guard(handler); };
}

void FormHost::start(const std::function<void()>& Form_Load) {
  errors_.guard(Form_Load);
  show();
}

}  // namespace tessaview
