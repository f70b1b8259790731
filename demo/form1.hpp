#pragma once

#include "tessaview/automation/form_file.hpp"
#include "tessaview/forms/form_host.hpp"

namespace tessaview {
class DirectoryListBox;
class Dispatch;
class RunTimeErrorReport;
}  // namespace tessaview

namespace tessaview::demo {

class EventTrace;

// The demonstration form: the directory list box Dir1 on the left, the control Tessaview1 on the
// right listing the ".exe" and ".txt" files of the folder Dir1 shows. The form keeps no state of
// its own; it reaches the control by member id, as a container reaches an embedded control.
class Form1 {
 public:
  // Creates the window and its controls from the form file (Tessaview1 reads its saved set).
  // A form without Dir1 or Tessaview1 raises 438. With a trace, what the controls do is traced.
  Form1(const FormFile& form, RunTimeErrorReport& errors, EventTrace* trace = nullptr);

  // The run time's start-up of the form: Form_Load, then the window is shown.
  void start();

  FormHost& window() { return window_; }
  const FormHost& window() const { return window_; }
  Dispatch& Tessaview1() const;
  DirectoryListBox& Dir1() const;

 private:
  void Form_Load();
  void Dir1_Change();

  FormHost window_;
};

}  // namespace tessaview::demo
