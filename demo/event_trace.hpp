#pragma once

#include <QObject>
#include <map>
#include <string>
#include <string_view>

namespace tessaview {
class ControlSite;
class Tessaview;
class DirectoryListBox;
class FormHost;
}  // namespace tessaview

namespace tessaview::demo {

// What the form's controls did, appended to a file one line an event, for a host's developer to
// see what the control does (and for tests that drive the window from outside). Each line is
// fields separated by tabs, each field escaped as tessaview-list --tsv escapes it (tab, newline
// and backslash as \t, \n and \\, a byte that is not UTF-8 as \xNN):
//
//   listing   CONTROL FOLDER PATTERN COUNT NAME...   a listing made by assigning Path or Pattern,
//                                                    the rows' names in list order
//   sort      CONTROL COLUMN-KEY ascending|descending COUNT NAME...   after a header click that
//                                                    sorted (none on an empty list)
//   event     CONTROL EVENT PARAMETER=VALUE...       an event the control raised, its arguments
//                                                    as its handlers left them
//   selection CONTROL SELECTED-ITEM COUNT NAME...    after an event, when the selection differs
//                                                    from the last line's: SelectedItem's name
//                                                    ("" for none) and every selected row's
//   error     NUMBER MESSAGE                         a run-time error that reached the run time
//   change    CONTROL PATH                           a directory list box's Change, its new Path
//   refresh   CONTROL FOLDER PATTERN COUNT NAME...   a listing the list made again, on F5 or by
//                                                    its watch after files changed
//                                                    (tessaview-demo --watch), as listing; where
//                                                    the trace file is itself one of the rows,
//                                                    a watch refresh whose line would be the
//                                                    same as the last one is left out (the
//                                                    trace's own write changed the folder)
//
// Nothing is traced, and nothing costs anything, unless the program is asked for a trace. A line
// is written with one append as it happens, so the file can be followed while the program runs.
// A write that fails ends the trace with one message on stderr; the program goes on, and ends
// with a status that is not 0 (stopped()).
class EventTrace : public QObject {
 public:
  // Opens file (bytes, as given) for appending, creating it 0666 less the umask when missing.
  // Raises the system's error when it cannot be opened, and 75 at once for anything but a
  // regular file (a FIFO, a folder, a device, a socket), as a form file is refused: a FIFO
  // without a reader never holds the start up. A symbolic link to a regular file is followed.
  explicit EventTrace(const std::string& file);
  ~EventTrace() override;
  EventTrace(const EventTrace&) = delete;
  EventTrace& operator=(const EventTrace&) = delete;

  // Traces the controls of the form (Tessaview sites and directory list boxes) and the errors
  // its run time reports. Call before the form's own handlers are connected, so that a change
  // is written before the listing it leads to.
  void follow(FormHost& form);

  // Whether a write failed and ended the trace.
  bool stopped() const { return stopped_; }

 private:
  void followControl(ControlSite& site, const std::u16string& name);
  void followDirectoryListBox(DirectoryListBox& box, const std::u16string& name);
  void writeListing(ControlSite& site, const std::u16string& name, std::string_view kind,
                    bool onlyIfChanged = false);
  // Whether the trace file is one of the files the control lists.
  bool listsTheTrace(const Tessaview& control) const;
  void writeSort(ControlSite& site, const std::u16string& name);
  void writeSelectionIfChanged(ControlSite& site, const std::u16string& name);
  void write(std::string line);
  [[noreturn]] void refuse(unsigned mode) const;

  std::string file_;
  int fd_ = -1;
  bool stopped_ = false;
  std::string lastSelection_;
  std::string ownName_;  // the trace file's name in its folder, links followed
  // Each control's rows (FOLDER PATTERN COUNT NAME...) as the last line that showed them.
  std::map<std::u16string, std::string> lastRows_;
};

}  // namespace tessaview::demo
