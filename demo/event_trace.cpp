#include "demo/event_trace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaview/automation/automation.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/forms/form_host.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview::demo {
namespace {

// A field as tessaview-list --tsv writes it: \t, \n, \\, and \xNN for a byte that is not UTF-8.
void appendField(std::string& line, std::u16string_view text) {
  // The tab goes before the field, so a line starts with its bare kind and needs no separator at
  // its end: "sort", then "\tName", and so on.
  line += '\t';
  appendLosslessUtf8(text, line);
}

// Nothing is escaped here, so pass only text without tabs, newlines or backslashes, such as
// numbers and fixed words; names and paths belong in the UTF-16 overload.
void appendField(std::string& line, std::string_view ascii) {
  line += '\t';
  line += ascii;
}

// The argument is a pointer to the event's variable, read when the line is made. Whatever is not
// an int16_t must be a float, or std::get throws; %g keeps six significant digits, so 1234567
// becomes 1.23457e+06.
std::string formatArgument(const ArgumentRef& argument) {
  if (const auto* integer = std::get_if<int16_t*>(&argument)) return std::to_string(**integer);
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(*std::get<float*>(argument)));
  return text;
}

// Sorted, SortKey and SortOrder of a list view: a header click that sorts changes them.
struct SortState {
  bool sorted = false;
  int16_t key = 0;
  int32_t order = 0;
  bool operator==(const SortState&) const = default;
};

SortState sortStateOf(const ListView& listView) {
  return {listView.Sorted(), listView.SortKey(), listView.SortOrder()};
}

// COUNT NAME... of the rows, in list order.
void appendRowNames(std::string& line, const ListItems& rows) {
  const int32_t count = rows.Count();
  appendField(line, std::to_string(count));
  // Positions count from 1, so an empty list gives a count of 0 and no names.
  for (int32_t position = 1; position <= count; ++position) {
    appendField(line, rows.Item(position).Text());
  }
}

}  // namespace

EventTrace::EventTrace(const std::string& file) : file_(file) {
  // Looked at before it is opened, so that opening a FIFO never waits for a reader and opening a
  // device does nothing to it; looked at again once open, for what was put there meanwhile.
  struct stat before {};
  if (::stat(file.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) refuse(before.st_mode);
  fd_ =
      ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd_ < 0) {
    // A FIFO put there after the look, without a reader.
    if (errno == ENXIO) refuse(S_IFIFO);
    throwFromErrno(errno, file);
  }
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0) {
    const int failure = errno;
    ::close(fd_);
    throwFromErrno(failure, file);
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(fd_);
    refuse(opened.st_mode);
  }
  // Appends to a regular file never wait; the flag goes so that a write is whole or an error.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // The file's own name, links followed, for telling whether a list shows it.
  if (char* real = ::realpath(file.c_str(), nullptr)) {
    const std::string_view resolved(real);
    ownName_ = resolved.substr(resolved.rfind('/') + 1);
    std::free(real);
  }
}

void EventTrace::refuse(unsigned mode) const {
  const char* kind = S_ISDIR(mode)                    ? "a folder"
                     : S_ISFIFO(mode)                 ? "a FIFO"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISSOCK(mode)                 ? "a socket"
                                                      : "not a regular file";
  std::string message = file_ + ": " + kind;
  if (std::string_view(kind) != "not a regular file") message += ", not a regular file";
  throw RuntimeError(error::PathFileAccessError, message);
}

EventTrace::~EventTrace() {
  if (fd_ >= 0) ::close(fd_);
}

// Widgets of other kinds are passed over. The connections have this object as their context, so Qt
// drops them when the trace is destroyed.
void EventTrace::follow(FormHost& form) {
  for (const std::u16string& name : form.controlNames()) {
    QWidget* widget = form.controlWidget(name);
    if (auto* site = qobject_cast<ControlSite*>(widget)) {
      followControl(*site, name);
    } else if (auto* box = qobject_cast<DirectoryListBox*>(widget)) {
      followDirectoryListBox(*box, name);
    }
  }
  connect(&form.errors(), &RunTimeErrorReport::reported, this,
          [this](int number, const QString& message) {
            std::string line = "error";
            appendField(line, std::to_string(number));
            appendField(line, message.toStdU16String());
            write(std::move(line));
          });
}

void EventTrace::followControl(ControlSite& site, const std::u16string& name) {
  connect(&site, &ControlSite::changeNotified, this, [this, &site, name](const QString& property) {
    const bool lists = property.compare(QStringLiteral("Path"), Qt::CaseInsensitive) == 0 ||
                       property.compare(QStringLiteral("Pattern"), Qt::CaseInsensitive) == 0;
    if (lists) writeListing(site, name, "listing");
  });
  // A trace kept among the files the list shows changes a row with each line it writes: a
  // watch refresh that leaves the line as the last one is then not written, or each line would
  // make the next.
  connect(&site.listViewWidget(), &ListViewWidget::watchRefreshed, this, [this, &site, name] {
    writeListing(site, name, "refresh", listsTheTrace(site.control()));
  });
  connect(&site.listViewWidget(), &ListViewWidget::keyRefreshed, this,
          [this, &site, name] { writeListing(site, name, "refresh"); });
  // The sort state as the press on a header found it: a click that leaves it as it was (on an
  // empty list, say) sorted nothing and makes no line.
  auto pressedOn = std::make_shared<SortState>();
  connect(site.listViewWidget().header(), &QHeaderView::sectionPressed, this,
          [&site, pressedOn] { *pressedOn = sortStateOf(site.control().listView()); });
  // Connected after the widget's own handler, so the rows are in their new order.
  connect(site.listViewWidget().header(), &QHeaderView::sectionClicked, this,
          [this, &site, name, pressedOn] {
            if (sortStateOf(site.control().listView()) != *pressedOn) writeSort(site, name);
          });
  for (const EventInfo& event : site.control().typeInfo().events()) {
    site.connectEvent(
        event.id, [this, &site, name, &event](std::span<const ArgumentRef> arguments) {
          std::string line = "event";
          appendField(line, name);
          appendField(line, event.name);
          for (std::size_t i = 0; i < arguments.size() && i < event.parameters.size(); ++i) {
            appendField(line, event.parameters[i].name + u"=" +
                                  decodeFileName(formatArgument(arguments[i])));
          }
          write(std::move(line));
          writeSelectionIfChanged(site, name);
        });
  }
}

void EventTrace::followDirectoryListBox(DirectoryListBox& box, const std::u16string& name) {
  connect(&box, &DirectoryListBox::Change, this, [this, &box, name] {
    std::string line = "change";
    appendField(line, name);
    appendField(line, box.Path());
    write(std::move(line));
  });
}

void EventTrace::writeListing(ControlSite& site, const std::u16string& name, std::string_view kind,
                              bool onlyIfChanged) {
  const Tessaview& control = site.control();
  std::string rows;
  appendField(rows, control.Path());
  appendField(rows, control.Pattern());
  appendRowNames(rows, *control.listView().ListItems());
  std::string& last = lastRows_[name];
  if (onlyIfChanged && rows == last) return;
  last = rows;
  std::string line(kind);
  appendField(line, name);
  write(std::move(line.append(rows)));
}

bool EventTrace::listsTheTrace(const Tessaview& control) const {
  if (fd_ < 0 || ownName_.empty()) return false;
  std::string path = encodeFileName(control.Path());
  if (path.empty()) path = ".";
  if (path.back() != '/') path += '/';
  path += ownName_;
  struct stat listed {};
  struct stat own {};
  return ::stat(path.c_str(), &listed) == 0 && ::fstat(fd_, &own) == 0 &&
         listed.st_dev == own.st_dev && listed.st_ino == own.st_ino;
}

void EventTrace::writeSort(ControlSite& site, const std::u16string& name) {
  const ListView& listView = site.control().listView();
  if (!listView.Sorted()) return;  // a click the control did not sort on
  std::string line = "sort";
  appendField(line, name);
  appendField(line, listView.ColumnHeaders()->Item(listView.SortKey() + 1)->Key());
  appendField(line, std::string_view(listView.SortOrder() == 0 ? "ascending" : "descending"));
  appendRowNames(line, *listView.ListItems());
  write(std::move(line));
  // The rows in their new order, as the next refresh compares them.
  std::string& last = lastRows_[name];
  last.clear();
  appendField(last, site.control().Path());
  appendField(last, site.control().Pattern());
  appendRowNames(last, *listView.ListItems());
}

void EventTrace::writeSelectionIfChanged(ControlSite& site, const std::u16string& name) {
  const ListViewWidget& widget = site.listViewWidget();
  std::vector<int> rows;
  for (const QModelIndex& index : widget.selectionModel()->selectedRows())
    rows.push_back(index.row());
  // Qt gives the selected rows in no promised order; sorted, the same selection gives the same
  // line and the comparison below holds.
  std::sort(rows.begin(), rows.end());
  const ListItem current = site.control().listView().SelectedItem();

  std::string line = "selection";
  appendField(line, name);
  appendField(line, current.isNone() ? std::u16string() : current.Text());
  appendField(line, std::to_string(rows.size()));
  for (int row : rows) appendField(line, widget.itemModel().itemAt(row).Text());
  // The comparison covers the control's name too, so when events alternate between two controls
  // each writes its selection again, though neither has changed.
  if (line == lastSelection_) return;
  lastSelection_ = line;
  write(std::move(line));
}

void EventTrace::write(std::string line) {
  if (fd_ < 0) return;
  line += '\n';
  // One write a line, so that lines never mix with another writer's appends.
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t result = ::write(fd_, line.data() + written, line.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      const RuntimeError failure = RuntimeError::fromErrno(result < 0 ? errno : ENOSPC, file_);
      std::fprintf(stderr, "tessaview-demo: trace stopped: error %d: %s\n", failure.number(),
                   terminalUtf8(decodeFileName(failure.fullMessage())).c_str());
      ::close(fd_);
      fd_ = -1;
      stopped_ = true;
      return;
    }
    written += static_cast<std::size_t>(result);
  }
}

}  // namespace tessaview::demo
