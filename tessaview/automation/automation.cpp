/*
 * Resolves member and event names or ids against a class's tables, and turns access by name into
 * access by id. Each by-name call on Dispatch asks typeInfo() for the id, then hands it to the
 * object's Invoke with the kind that tells reading, assigning and calling apart. An unknown name
 * raises its error during the look-up, so Invoke is not reached.
 */
#include "tessaview/automation/automation.hpp"

#include <algorithm>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

// A table has a score of entries: a linear search is all it needs.
template <typename Info>
const Info& findByName(const std::vector<Info>& table, std::u16string_view name) {
  // The first match wins: of two names differing only in case, the later entry cannot be reached
  // by name.
  const auto found = std::find_if(table.begin(), table.end(), [&](const Info& info) {
    return equalsIgnoringCase(info.name, name);
  });
  if (found == table.end()) {
    throw RuntimeError(error::ObjectDoesNotSupportMember, toDisplayUtf8(name));
  }
  return *found;
}

template <typename Info>
const Info& findById(const std::vector<Info>& table, int32_t id) {
  const auto found =
      std::find_if(table.begin(), table.end(), [&](const Info& info) { return info.id == id; });
  if (found == table.end()) {
    throw RuntimeError(error::ObjectDoesNotSupportMember, "id " + std::to_string(id));
  }
  return *found;
}

}  // namespace

TypeInfo::TypeInfo(std::u16string className, std::vector<MemberInfo> members,
                   std::vector<EventInfo> events)
    : className_(std::move(className)), members_(std::move(members)), events_(std::move(events)) {}

int32_t TypeInfo::memberId(std::u16string_view name) const { return findByName(members_, name).id; }

int32_t TypeInfo::eventId(std::u16string_view name) const { return findByName(events_, name).id; }

// The reference points into this object's own table, so it must not outlive the TypeInfo.
const MemberInfo& TypeInfo::member(int32_t id) const { return findById(members_, id); }

const EventInfo& TypeInfo::event(int32_t id) const { return findById(events_, id); }

Variant Dispatch::get(std::u16string_view name) {
  return Invoke(typeInfo().memberId(name), InvokeKind::Get, {});
}

void Dispatch::let(std::u16string_view name, const Variant& value) {
  // The span borrows the caller's value as a one-element argument list, valid only during the
  // call. For example, let(u"pattern", v) finds the id of "Pattern" and invokes it with Let and
  // one argument.
  Invoke(typeInfo().memberId(name), InvokeKind::Let, std::span<const Variant>(&value, 1));
}

void Dispatch::set(std::u16string_view name, const Variant& value) {
  Invoke(typeInfo().memberId(name), InvokeKind::Set, std::span<const Variant>(&value, 1));
}

Variant Dispatch::call(std::u16string_view name, std::span<const Variant> arguments) {
  // The kind is Method even if the name belongs to a property; judging that is left to Invoke.
  return Invoke(typeInfo().memberId(name), InvokeKind::Method, arguments);
}

}  // namespace tessaview
