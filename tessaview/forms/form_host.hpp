#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/saved_set.hpp"
#include "tessaview/base/font.hpp"
#include "tessaview/tessaview_forms_export.hpp"

namespace tessaview {

class ControlSite;
class DirectoryListBox;
class Dispatch;
class RunTimeErrorReport;

// A form at run time: the window of a form file with its controls placed by twips (15 twips a
// pixel at 96 dots per inch, scaled with the screen), each at its design place and size whatever
// the window's size. A Tessaview whose saved set holds the container's extents ("_extentx",
// "_extenty", in HIMETRIC) takes its size from them (saved_set::placementOf). Classes it can create:
//   "Velmont.Tessaview"  the file-list control, on a ControlSite, from its saved property set
//   "DirectoryListBox"   a DirectoryListBox
// With the run time's error report it is the run time of the form: start() runs the load
// handler and shows the window, and every handler given to it runs guarded, so an error that
// reaches it is reported and the program goes on. In a form designer (Mode::Design) the same
// form is drawn with its controls' sites answering UserMode false.
class TESSAVIEW_FORMS_EXPORT FormHost : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char16_t* kTessaviewClass = saved_set::kTessaviewClass;
  static constexpr const char16_t* kDirectoryListBoxClass = u"DirectoryListBox";

  enum class Mode { Run, Design };

  // Creates the form's window and controls; a control's saved set is read as it is created. An
  // error there is reported and the form carries on with the controls it has; a class the form
  // cannot create is such an error (380), and so is a place or size that no widget can take (6:
  // the window, or that control, is then not placed at all).
  FormHost(const FormFile& form, RunTimeErrorReport& errors, QWidget* parent = nullptr,
           Mode mode = Mode::Run);
  ~FormHost() override;

  // Pixels of a length in twips at dotsPerInch, to the nearest pixel (a half away from zero);
  // 6 when they do not fit an int.
  static int pixelsFromTwips(int32_t twips, int dotsPerInch);
  // A place and size in pixels; 6 (naming `where`) when a coordinate or a far edge does not fit
  // an int, or a size is beyond what a widget takes (QWIDGETSIZE_MAX), which Qt would cut short.
  static QRect pixelsFromTwips(const TwipsRect& twips, int dotsPerInch,
                               const std::string& where = "placement");
  // Twips of a length in pixels, to the nearest twip; 6 when they do not fit 32 bits.
  static int32_t twipsFromPixels(int pixels, int dotsPerInch);

  RunTimeErrorReport& errors() const { return errors_; }
  // The controls by name, ignoring case; 438 when the form has no such control of that kind.
  ControlSite& controlSite(std::u16string_view name) const;
  Dispatch& control(std::u16string_view name) const;
  DirectoryListBox& directoryListBox(std::u16string_view name) const;
  // The widget of a control by name, ignoring case, or null; the names in the form's order.
  QWidget* controlWidget(std::u16string_view name) const { return findControl(name); }
  std::vector<std::u16string> controlNames() const;

  // handler run through the error report: what reaches the run time from it is reported.
  std::function<void()> guarded(std::function<void()> handler) const;
  // Runs Form_Load (guarded), then shows the window.
  void start(const std::function<void()>& Form_Load);

 private:
  struct PlacedControl {
    std::u16string name;
    QWidget* widget;
  };

  void createControl(const FormControl& control, int dotsPerInch);
  QWidget* findControl(std::u16string_view name) const;

  RunTimeErrorReport& errors_;
  Mode mode_;
  std::shared_ptr<Font> font_;
  std::vector<PlacedControl> controls_;
};

}  // namespace tessaview
