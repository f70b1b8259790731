#include "demo/form1.hpp"

#include "demo/event_trace.hpp"
#include "tessaview/automation/automation.hpp"
#include "tessaview/automation/variant.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/directory_list_box.hpp"

namespace tessaview::demo {
namespace {

// Assigns a property by its member id, the way late binding reaches it.
void assignByMemberId(Dispatch& control, std::u16string_view property, Variant value) {
  const Variant arguments[] = {std::move(value)};
  control.Invoke(Tessaview::classTypeInfo().memberId(property), InvokeKind::Let, arguments);
}

}  // namespace

Form1::Form1(const FormFile& form, RunTimeErrorReport& errors, EventTrace* trace)
    : window_(form, errors) {
  // Both must be on the form before anything runs.
  (void)Tessaview1();
  // Before the form's own handlers, so that a change is traced before what it leads to.
  if (trace != nullptr) trace->follow(window_);
  QObject::connect(&Dir1(), &DirectoryListBox::Change, &window_,
                   window_.guarded([this] { Dir1_Change(); }));
}

void Form1::start() {
  window_.start([this] { Form_Load(); });
}

Dispatch& Form1::Tessaview1() const { return window_.control(u"Tessaview1"); }

DirectoryListBox& Form1::Dir1() const { return window_.directoryListBox(u"Dir1"); }

void Form1::Form_Load() {
  assignByMemberId(Tessaview1(), u"MultiSelect", Variant(true));
  assignByMemberId(Tessaview1(), u"Pattern", Variant(u"*.exe;*.txt"));
}

void Form1::Dir1_Change() { assignByMemberId(Tessaview1(), u"Path", Variant(Dir1().Path())); }

}  // namespace tessaview::demo
