/*
 * Turns a late-bound call, given as a member id, a kind and Variant arguments, into a call of the
 * control's own getter, setter or method, and wraps what comes back in a Variant. The type
 * information decides first whether the member takes that kind of call; then the argument count is
 * checked, and only then are values converted. Setters reached this way have their usual effects,
 * such as telling the site of the change.
 */
#include <span>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/control/tessaview.hpp"

// Late binding: a member id and a kind reach the same code as the direct C++ calls.

namespace tessaview {
namespace {

// Member ids, in the order of the control's interface; Font has the standard font-property id.
enum MemberId : int32_t {
  kBackColor = 1,
  kForeColor = 2,
  kEnabled = 3,
  // Out of sequence with its neighbours, so the ids are matched by switch and can't index a table.
  kFont = -512,
  kBorderStyle = 5,
  kRefresh = 6,
  kColumnHeaders = 7,
  kListItems = 8,
  kMultiSelect = 9,
  kFileName = 10,
  kPattern = 11,
  kPath = 12,
  kSelected = 13,
  kItem = 14,
  kSelectedItem = 15,
  kGetExtension = 16,
};

// The count must match exactly, as no member here has optional arguments. It has to run before
// arguments[0] is read, since indexing an empty span is undefined.
void requireArgumentCount(std::span<const Variant> arguments, std::size_t count) {
  if (arguments.size() != count)
    throw RuntimeError(error::InvalidProcedureCall, "wrong number of arguments");
}

Variant objectOrNone(const ListItem& item) {
  return item.isNone() ? Variant::none() : Variant(item);
}

}  // namespace

Variant Tessaview::Invoke(int32_t memberId, InvokeKind kind, std::span<const Variant> arguments) {
  const MemberInfo& member = typeInfo().member(memberId);
  // kinds is a bit mask, so one member can accept several kinds. A refused kind is reported before
  // a wrong argument count.
  if ((member.kinds & static_cast<unsigned>(kind)) == 0)
    throw RuntimeError(error::ObjectDoesNotSupportMember);

  if (kind == InvokeKind::Get) {
    requireArgumentCount(arguments, 0);
    switch (memberId) {
      case kBackColor:
        return Variant(BackColor());
      case kForeColor:
        return Variant(ForeColor());
      case kEnabled:
        return Variant(Enabled());
      case kFont:
        return Variant(Font());
      case kBorderStyle:
        return Variant(BorderStyle());
      case kColumnHeaders:
        return Variant(ColumnHeaders());
      case kListItems:
        return Variant(ListItems());
      case kMultiSelect:
        return Variant(MultiSelect());
      case kFileName:
        return Variant(FileName());
      case kPattern:
        return Variant(Pattern());
      case kPath:
        return Variant(Path());
      case kSelected:
        return Variant(Selected());
      case kItem:
        // A null list becomes none rather than a Variant holding a null pointer.
        return Item() ? Variant(Item()) : Variant::none();
      case kSelectedItem:
        return objectOrNone(SelectedItem());
    }
  } else if (kind == InvokeKind::Let || kind == InvokeKind::Set) {
    // Let and Set share one path; the mask above is what tells them apart for a member.
    requireArgumentCount(arguments, 1);
    const Variant& value = arguments[0];
    switch (memberId) {
      case kBackColor:
        setBackColor(value.toInt32());
        return {};
      case kForeColor:
        setForeColor(value.toInt32());
        return {};
      case kEnabled:
        setEnabled(value.toBoolean());
        return {};
      case kFont:
        setFont(value.toFont());
        return {};
      case kBorderStyle:
        setBorderStyle(value.toInt32());
        return {};
      case kMultiSelect:
        setMultiSelect(value.toBoolean());
        return {};
      case kFileName:
        // Needs no return: setFileName is [[noreturn]], so control can't run on into Pattern. The
        // same holds for setItem below.
        setFileName(value.toText());
      case kPattern:
        setPattern(value.toText());
        return {};
      case kPath:
        // Lists the folder at once, as Pattern does, so setting both lists twice.
        setPath(value.toText());
        return {};
      case kSelected:
        setSelected(value.toBoolean());
        return {};
      case kItem:
        setItem(value.toListItems());
      case kSelectedItem:
        setSelectedItem(value.toListItem());
        return {};
    }
  } else {
    // Counts differ by method, so each case checks its own.
    switch (memberId) {
      case kRefresh:
        requireArgumentCount(arguments, 0);
        Refresh();
        return {};
      case kGetExtension:
        requireArgumentCount(arguments, 1);
        return Variant(GetExtension(arguments[0].toText()));
    }
  }
  // Reached when the mask allows the kind but no case above handles the id.
  throw RuntimeError(error::ObjectDoesNotSupportMember);
}

}  // namespace tessaview
