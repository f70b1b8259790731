#include <span>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/control/internal/member_table.hpp"
#include "tessaview/control/tessaview.hpp"

// Late binding: a member id and a kind reach the same code as the direct C++ calls.

namespace tessaview {
namespace {

using members::idOf;
using members::Member;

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
  if ((member.kinds & static_cast<unsigned>(kind)) == 0)
    throw RuntimeError(error::ObjectDoesNotSupportMember);

  if (kind == InvokeKind::Get) {
    requireArgumentCount(arguments, 0);
    switch (memberId) {
      case idOf(Member::BackColor):
        return Variant(BackColor());
      case idOf(Member::ForeColor):
        return Variant(ForeColor());
      case idOf(Member::Enabled):
        return Variant(Enabled());
      case idOf(Member::Font):
        return Variant(Font());
      case idOf(Member::BorderStyle):
        return Variant(BorderStyle());
      case idOf(Member::ColumnHeaders):
        return Variant(ColumnHeaders());
      case idOf(Member::ListItems):
        return Variant(ListItems());
      case idOf(Member::MultiSelect):
        return Variant(MultiSelect());
      case idOf(Member::FileName):
        return Variant(FileName());
      case idOf(Member::Pattern):
        return Variant(Pattern());
      case idOf(Member::Path):
        return Variant(Path());
      case idOf(Member::Selected):
        return Variant(Selected());
      case idOf(Member::Item):
        return Item() ? Variant(Item()) : Variant::none();
      case idOf(Member::SelectedItem):
        return objectOrNone(SelectedItem());
    }
  } else if (kind == InvokeKind::Let || kind == InvokeKind::Set) {
    requireArgumentCount(arguments, 1);
    const Variant& value = arguments[0];
    switch (memberId) {
      case idOf(Member::BackColor):
        setBackColor(value.toInt32());
        return {};
      case idOf(Member::ForeColor):
        setForeColor(value.toInt32());
        return {};
      case idOf(Member::Enabled):
        setEnabled(value.toBoolean());
        return {};
      case idOf(Member::Font):
        setFont(value.toFont());
        return {};
      case idOf(Member::BorderStyle):
        setBorderStyle(value.toInt32());
        return {};
      case idOf(Member::MultiSelect):
        setMultiSelect(value.toBoolean());
        return {};
      case idOf(Member::FileName):
        setFileName(value.toText());  // raises
        return {};
      case idOf(Member::Pattern):
        setPattern(value.toText());
        return {};
      case idOf(Member::Path):
        setPath(value.toText());
        return {};
      case idOf(Member::Selected):
        setSelected(value.toBoolean());
        return {};
      case idOf(Member::Item):
        setItem(value.toListItems());  // raises
        return {};
      case idOf(Member::SelectedItem):
        setSelectedItem(value.toListItem());
        return {};
    }
  } else {
    switch (memberId) {
      case idOf(Member::Refresh):
        requireArgumentCount(arguments, 0);
        Refresh();
        return {};
      case idOf(Member::GetExtension):
        requireArgumentCount(arguments, 1);
        return Variant(GetExtension(arguments[0].toText()));
    }
  }
  throw RuntimeError(error::ObjectDoesNotSupportMember);
}

}  // namespace tessaview
